#pragma once

// A month of several megabytes for the kill trials: every day holds some
// hundreds of CP932 lines, and the memo row names the save that wrote it.

#include "core/fileio.h"

#include <string>
#include <string_view>
#include <vector>

constexpr int kTrialYear = 2024;
constexpr int kTrialMonth = 3;

class BigMonth {
public:
    // About bytesPerDay bytes for each of the 31 days; two bodies alternate.
    explicit BigMonth(std::size_t bytesPerDay) {
        for (int body = 0; body < 2; ++body) {
            m_bodies[body].resize(32);
            for (int day = 1; day <= 31; ++day) {
                std::string& text = m_bodies[body][static_cast<std::size_t>(day)];
                for (int line = 0; text.size() < bytesPerDay; ++line) {
                    // "予定" in CP932, then a line that differs between the bodies.
                    text += "\x97\x5c\x92\xe8 ";
                    text += std::to_string(day) + "-" + std::to_string(line) +
                            (body ? " second body " : " first body ");
                    text.append(200, static_cast<char>('a' + line % 26)).append("\r\n");
                }
            }
        }
    }

    // The rows of save number n.
    std::vector<std::string> rows(long long n) const {
        std::vector<std::string> rows = m_bodies[n % 2];
        rows[0] = "save " + std::to_string(n);
        return rows;
    }

    // The file that save number n writes: the memo's block, then the days' blocks,
    // which are the same for every other save.
    std::string file(long long n) const {
        std::string memo = FormatSchedule({rows(n)[0]});
        memo.resize(memo.size() - std::string_view("#<@cal>99\r\n").size());
        if (m_days[0].empty()) {
            for (int body = 0; body < 2; ++body) {
                std::vector<std::string> days = m_bodies[body];
                days[0].clear();
                m_days[body] = FormatSchedule(days);
            }
        }
        return memo + m_days[n % 2];
    }

private:
    std::vector<std::string> m_bodies[2];
    mutable std::string m_days[2];
};
