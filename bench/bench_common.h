#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the benchmarks share: the measuring loop and the generated links.txt lines.

// One measure: setup runs untimed before every repetition.
struct Measure {
    std::string name;
    std::function<void()> setup;
    std::function<void()> run;
};

// Prints "NAME MILLISECONDS" per measure, the median of five runs; after() runs once after
// each measure's last repetition.
void runMeasures(const std::vector<Measure>& measures,
                 const std::function<void(const Measure&)>& after = {});
double milliseconds(const std::function<void()>& fn);
double median(std::vector<double> v);
double peakRssMb();
double rssMb();  // resident now
double cpuMs();  // user and system time of the process so far

// The first n lines of the generated links.txt (fixed seed).
std::vector<std::string> generatedLinkLines(long long n);

// bench_files.cpp
int makeTree(long long files, const std::string& dir);
int makeFolder(long long entries, const std::string& dir);
int benchFiles(const std::string& dir, const std::vector<std::string>& patterns);

// bench_copy.cpp
int benchCopy(const std::string& file, const std::string& folder);

// bench_text.cpp
int generateLog(uint64_t bytes, const char* file);
int benchText(const std::string& file);
int benchTextSearch(const std::string& file, const std::string& kind, const std::string& pattern);

// bench_image.cpp
int generatePhoto(const std::string& file, int width, int height);
int benchImage(const std::string& file);

// bench_import.cpp
int generateBookmarks(long long n, const std::string& file);
// only names one measure to run alone (for a profiler); empty runs them all.
int benchImport(const std::string& file, const std::string& only = {});
