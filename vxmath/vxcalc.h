// The arithmetic expression calculator of numeric input fields, with its constants and the
// variables the editing panels keep in step with what they show.
#pragma once

#include <cstdint>
#include <map>
#include <string>

typedef std::map<std::string, float> calc_map_t;

class VXCalc
{
public:
    // Names of the variables the object and face editing panels fill in.
    static const char* const X_POS;
    static const char* const Y_POS;
    static const char* const Z_POS;
    static const char* const X_SCALE;
    static const char* const Y_SCALE;
    static const char* const Z_SCALE;
    static const char* const X_ROT;
    static const char* const Y_ROT;
    static const char* const Z_ROT;
    static const char* const HOLLOW;
    static const char* const CUT_BEGIN;
    static const char* const CUT_END;
    static const char* const PATH_BEGIN;
    static const char* const PATH_END;
    static const char* const TWIST_BEGIN;
    static const char* const TWIST_END;
    static const char* const X_SHEAR;
    static const char* const Y_SHEAR;
    static const char* const X_TAPER;
    static const char* const Y_TAPER;
    static const char* const RADIUS_OFFSET;
    static const char* const REVOLUTIONS;
    static const char* const SKEW;
    static const char* const X_HOLE;
    static const char* const Y_HOLE;
    static const char* const TEX_U_SCALE;
    static const char* const TEX_V_SCALE;
    static const char* const TEX_U_OFFSET;
    static const char* const TEX_V_OFFSET;
    static const char* const TEX_ROTATION;
    static const char* const TEX_TRANSPARENCY;
    static const char* const TEX_GLOW;

    VXCalc();
    ~VXCalc();
    VXCalc(const VXCalc&) = delete;
    VXCalc& operator=(const VXCalc&) = delete;

    // The one calculator of the process, made on first use.
    static VXCalc* getInstance();
    // Deletes the calculator; the next getInstance() starts without variables.
    static void destroyInstance();

    // Evaluates one line of text. On failure returns false and getLastErrorPosition() tells the byte offset
    // in the text where evaluation stopped; the result is only meaningful when true is returned.
    bool evalString(const std::string& expression, float& result);

    void setVariable(const std::string& name, float value);
    void clearVariable(const std::string& name);
    void clearVariables();

    int32_t getLastErrorPosition() const { return static_cast<int32_t>(mLastErrorPos); }

private:
    int64_t mLastErrorPos = 0;
    calc_map_t* mConstants;
    calc_map_t* mVariables;

    static VXCalc* sInstance;
};
