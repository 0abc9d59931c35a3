// Fuzz target: message template files through the tokenizer and parser; their fatal errors are thrown and
// caught here, so that only crashes, hangs and leaks count.
#include "vxerrorcontrol.h"
#include "vxtemplateparser.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace
{
struct TemplateFatal : std::runtime_error
{
    using std::runtime_error::runtime_error;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = []
    {
        VXError::resetSettings();
        // Errors stay enabled: they are the parser's verdicts, turned into exceptions.
        VXError::setDefaultLevel(VXError::LEVEL_ERROR);
        VXError::setFatalFunction([](const std::string& message) { throw TemplateFatal(message); });
        return true;
    }();
    (void)quiet;

    std::string text(reinterpret_cast<const char*>(data), size);
    try
    {
        VXTemplateTokenizer tokens(text);
        VXTemplateParser parser(tokens);
        // What the parser accepts must be whole: every block and variable reachable by its own name.
        for (const auto& message : parser.templates())
        {
            for (const auto& block : message->getBlocks())
            {
                if (message->findBlock(block->getName()) != block.get())
                {
                    __builtin_trap();
                }
                for (const auto& variable : block->getVariables())
                {
                    if (block->findVariable(variable->getName()) != variable.get())
                    {
                        __builtin_trap();
                    }
                }
            }
        }
    }
    catch (const TemplateFatal&)
    {
    }
    return 0;
}
