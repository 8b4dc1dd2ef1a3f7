// Test helper: structural comparison of HSL trees (names, values with their
// text and type, properties and children in order), shared by the tests and
// the parser's fuzz target.
#pragma once

#include <string>

#include "toolkit/hsl/ml_hsl_tree.h"

inline bool mlHslDataEqual(const MlHslData& a, const MlHslData& b)
{
    return a.GetType() == b.GetType() && a.GetText() == b.GetText();
}

// Empty when equal, else the path to the first difference.
inline std::string mlHslTreeDifference(const MlHslTree* a, const MlHslTree* b, const std::string& path = "")
{
    if (a == nullptr || b == nullptr) {
        return a == b ? "" : path + ": one tree missing";
    }
    std::string here = path + "/" + a->GetName();
    if (a->GetType() != b->GetType()) {
        return here + ": node types differ";
    }
    if (!mlHslDataEqual(a->GetData(), b->GetData())) {
        return here + ": data differ";
    }
    const MlHslProperty* pa = a->GetPropertyList();
    const MlHslProperty* pb = b->GetPropertyList();
    for (; pa != nullptr && pb != nullptr; pa = pa->next, pb = pb->next) {
        if (pa->name != pb->name || !mlHslDataEqual(pa->value, pb->value)) {
            return here + ": property " + pa->name.GetText() + " differs";
        }
    }
    if (pa != nullptr || pb != nullptr) {
        return here + ": property counts differ";
    }
    const MlHslTree* ca = a->GetChildTree(0);
    const MlHslTree* cb = b->GetChildTree(0);
    for (; ca != nullptr && cb != nullptr; ca = ca->GetNextTree(), cb = cb->GetNextTree()) {
        std::string difference = mlHslTreeDifference(ca, cb, here);
        if (!difference.empty()) {
            return difference;
        }
    }
    if (ca != nullptr || cb != nullptr) {
        return here + ": child counts differ";
    }
    return "";
}
