// The currency symbol in force (simulator's over grid's) and the rewriting of "T$" in texts shown to the user.
#pragma once

#include <string>

// Sets the grid's symbol (from the login response) and recomputes the one in force.
void vx_set_grid_currency(const std::string& symbol);
// Sets the current simulator's symbol; empty clears it so the grid's applies again.
void vx_set_sim_currency(const std::string& symbol);
// The symbol in force ("T$" until something else is set). Main thread only.
const std::string& vx_currency_symbol();
// Every "T$" replaced by the symbol in force; inserted symbols are not scanned again.
std::string vx_replace_currency(const std::string& text);
void vx_replace_currency_in_place(std::string& text);
