// A recorder of the application's named outside calls: it keeps every name
// in order, lets through only the calls a test names (by exact name or by
// prefix), answers scripted results for the calls it holds back, and can act
// on a call as it happens.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/app/app_call.h"

namespace apptest {

class CallLog : public AppCallRecorder {
public:
    CallLog() { AppCallSetRecorder(this); }
    ~CallLog() override { AppCallSetRecorder(nullptr); }

    bool Call(const char* name) override {
        calls.push_back(name);
        if (onCall) {
            onCall(calls.back());
        }
        if (run.count(name)) {
            return true;
        }
        for (const std::string& prefix : runPrefix) {
            if (calls.back().compare(0, prefix.size(), prefix) == 0) {
                return true;
            }
        }
        return false;
    }
    int Result(const char* name) override {
        if (resultOf) {
            return resultOf(name);
        }
        auto it = results.find(name);
        return it == results.end() ? 0 : it->second;
    }

    // The calls recorded so far that start with one of the prefixes.
    std::vector<std::string> Only(const std::vector<std::string>& prefixes) const {
        std::vector<std::string> out;
        for (const std::string& c : calls) {
            for (const std::string& p : prefixes) {
                if (c.compare(0, p.size(), p) == 0) {
                    out.push_back(c);
                    break;
                }
            }
        }
        return out;
    }
    int Count(const std::string& name) const {
        int n = 0;
        for (const std::string& c : calls) {
            n += c == name;
        }
        return n;
    }

    std::vector<std::string> calls;
    std::set<std::string> run;
    std::vector<std::string> runPrefix;
    std::map<std::string, int> results;
    std::function<int(const std::string&)> resultOf;
    std::function<void(const std::string&)> onCall;
};

// n copies of a name.
inline std::vector<std::string> Repeat(const std::string& name, int n) { return std::vector<std::string>(n, name); }

inline void Append(std::vector<std::string>* to, const std::vector<std::string>& more) {
    to->insert(to->end(), more.begin(), more.end());
}

}  // namespace apptest
