// The currency symbol in force (simulator's over grid's) and the rewriting of "T$" in texts shown to the user.
#include "vxcurrency.h"

namespace
{
const char kToken[] = "T$";

struct CurrencySymbols
{
    std::string grid = kToken;
    std::string sim;
    std::string current = kToken;

    void recompute() { current = sim.empty() ? grid : sim; }
};

// Made on first use so that texts replaced during static initialisation already see the default.
CurrencySymbols& symbols()
{
    static CurrencySymbols sSymbols;
    return sSymbols;
}
} // namespace

void vx_set_grid_currency(const std::string& symbol)
{
    symbols().grid = symbol;
    symbols().recompute();
}

void vx_set_sim_currency(const std::string& symbol)
{
    symbols().sim = symbol;
    symbols().recompute();
}

const std::string& vx_currency_symbol()
{
    return symbols().current;
}

void vx_replace_currency_in_place(std::string& text)
{
    const std::string& symbol = symbols().current;
    const size_t tokenLength = sizeof(kToken) - 1;
    size_t pos = 0;
    while ((pos = text.find(kToken, pos, tokenLength)) != std::string::npos)
    {
        text.replace(pos, tokenLength, symbol);
        pos += symbol.size();
    }
}

std::string vx_replace_currency(const std::string& text)
{
    std::string copy = text;
    vx_replace_currency_in_place(copy);
    return copy;
}
