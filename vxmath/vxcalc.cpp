// The calculator: its one instance, constants, variables and the evaluation of a line of text.
#include "vxcalc.h"

#include "vxcalcparser.h"
#include "vxerror.h"

#include <bit>
#include <cctype>

const char* const VXCalc::X_POS = "PX";
const char* const VXCalc::Y_POS = "PY";
const char* const VXCalc::Z_POS = "PZ";
const char* const VXCalc::X_SCALE = "SX";
const char* const VXCalc::Y_SCALE = "SY";
const char* const VXCalc::Z_SCALE = "SZ";
const char* const VXCalc::X_ROT = "RX";
const char* const VXCalc::Y_ROT = "RY";
const char* const VXCalc::Z_ROT = "RZ";
const char* const VXCalc::HOLLOW = "HLW";
const char* const VXCalc::CUT_BEGIN = "CB";
const char* const VXCalc::CUT_END = "CE";
const char* const VXCalc::PATH_BEGIN = "PB";
const char* const VXCalc::PATH_END = "PE";
const char* const VXCalc::TWIST_BEGIN = "TB";
const char* const VXCalc::TWIST_END = "TE";
const char* const VXCalc::X_SHEAR = "SHX";
const char* const VXCalc::Y_SHEAR = "SHY";
const char* const VXCalc::X_TAPER = "TPX";
const char* const VXCalc::Y_TAPER = "TPY";
const char* const VXCalc::RADIUS_OFFSET = "ROF";
const char* const VXCalc::REVOLUTIONS = "REV";
const char* const VXCalc::SKEW = "SKW";
const char* const VXCalc::X_HOLE = "HLX";
const char* const VXCalc::Y_HOLE = "HLY";
const char* const VXCalc::TEX_U_SCALE = "TSU";
const char* const VXCalc::TEX_V_SCALE = "TSV";
const char* const VXCalc::TEX_U_OFFSET = "TOU";
const char* const VXCalc::TEX_V_OFFSET = "TOV";
const char* const VXCalc::TEX_ROTATION = "TROT";
const char* const VXCalc::TEX_TRANSPARENCY = "TRNS";
const char* const VXCalc::TEX_GLOW = "GLOW";

VXCalc* VXCalc::sInstance = nullptr;

VXCalc::VXCalc() : mConstants(new calc_map_t), mVariables(new calc_map_t)
{
    // Stored by their bits so every build holds the same single-precision values.
    calc_map_t& c = *mConstants;
    c["PI"] = std::bit_cast<float>(0x40490FDBu);
    c["TWO_PI"] = std::bit_cast<float>(0x40C90FDBu);
    c["PI_BY_TWO"] = std::bit_cast<float>(0x3FC90FDBu);
    c["SQRT_TWO_PI"] = std::bit_cast<float>(0x40206C99u);
    c["SQRT2"] = std::bit_cast<float>(0x3FB504F3u);
    c["SQRT3"] = std::bit_cast<float>(0x3FDDB3D7u);
    c["DEG_TO_RAD"] = std::bit_cast<float>(0x3C8EFA35u);
    c["RAD_TO_DEG"] = std::bit_cast<float>(0x42652EE1u);
    c["GRAVITY"] = std::bit_cast<float>(0xC11CCCCDu);
}

VXCalc::~VXCalc()
{
    delete mConstants;
    delete mVariables;
}

VXCalc* VXCalc::getInstance()
{
    if (!sInstance)
    {
        sInstance = new VXCalc();
    }
    return sInstance;
}

void VXCalc::destroyInstance()
{
    delete sInstance;
    sInstance = nullptr;
}

void VXCalc::setVariable(const std::string& name, float value)
{
    (*mVariables)[name] = value;
}

void VXCalc::clearVariable(const std::string& name)
{
    mVariables->erase(name);
}

void VXCalc::clearVariables()
{
    mVariables->clear();
}

bool VXCalc::evalString(const std::string& expression, float& result)
{
    mLastErrorPos = 0;

    std::string text(expression);
    for (char& c : text)
    {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
    {
        ++start;
    }

    VXCalcParser parser(result, mConstants, mVariables);
    size_t stop = 0;
    try
    {
        stop = parser.parse(text, start);
    }
    catch (const VXCalcParseError& error)
    {
        mLastErrorPos = static_cast<int64_t>(error.where());
        VX_INFOS() << "Calc parser exception: " << error.what() << " at " << mLastErrorPos
                   << " in expression: " << expression << VX_ENDL;
        return false;
    }

    VX_DEBUGS() << "Math expression: " << expression << " = " << result << VX_ENDL;

    if (stop != text.size())
    {
        mLastErrorPos = static_cast<int64_t>(stop);
        VX_INFOS() << "Unhandled syntax error at " << mLastErrorPos << " in expression: " << expression << VX_ENDL;
        return false;
    }
    return true;
}
