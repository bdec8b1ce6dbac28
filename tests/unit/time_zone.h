#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

// The process's local time zone set for one test and put back afterwards. Central European
// time with its daylight saving rule, spelled out, so no zone database is needed: summer time
// starts on the last Sunday of March at 02:00 and ends on the last Sunday of October at 03:00.
class LocalZone {
public:
    explicit LocalZone(const char* tz = "CET-1CEST,M3.5.0,M10.5.0/3") {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~LocalZone() {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    std::optional<std::string> old_;
};
