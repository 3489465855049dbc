#pragma once

// The months the benchmarks show: a typical one (1 to 3 short lines a day and a memo) and
// heavy ones (every day N lines of Japanese text of about 100 bytes each; at 1,000 lines a
// 31-day month is about 3 MB), and data folders of many years of typical months.

#include "core/calendar.h"
#include "core/fileio.h"
#include "core/hollyday.h"
#include "platform/codec.h"
#include "platform/errors.h"

#include <QString>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

using namespace Qt::StringLiterals;

// Row texts as the grid holds them (index = row, 0 the memo), CP932 with CR LF.
using MonthRows = std::vector<std::string>;

inline const std::vector<std::string>& phrases() {
    static const std::vector<std::string> encoded = [] {
        const QString texts[] = {
            u"10:00 会議（第二会議室）"_s,
            u"資料を印刷しておく。"_s,
            u"ＡＢＣ商事 田中様と打合せ、ｶﾀﾛｸﾞ持参"_s,
            u"買い物：牛乳、卵、パン、コーヒー豆"_s,
            u"Dentist 15:30 歯科の予約を確認"_s,
            u"ジョギング 5km とストレッチ"_s,
            u"読書「吾輩は猫である」第三章まで"_s,
            u"振込期限・請求書の確認"_s,
            u"誕生日のプレゼントを選ぶ"_s,
            u"新幹線 のぞみ 12号 東京 8:30 発"_s,
        };
        std::vector<std::string> out;
        for (const QString& text : texts)
            out.push_back(encodeCp932(text));
        return out;
    }();
    return encoded;
}

// One line of about 100 bytes; lines differ from their neighbours.
inline std::string longLine(int day, int line) {
    const auto& pool = phrases();
    std::string out;
    for (int k = 0; out.size() < 90; ++k) {
        out += pool[static_cast<std::size_t>((day * 7 + line * 3 + k) % pool.size())];
        out += ' ';
    }
    out += std::to_string(line + 1);
    return out;
}

inline std::string shortText(int day) {
    const auto& pool = phrases();
    std::string out;
    for (int k = 0; k < 1 + day % 3; ++k) {
        if (k > 0)
            out += "\r\n";
        out += pool[static_cast<std::size_t>((day + k * 4) % pool.size())];
    }
    return out;
}

// A typical month: a memo and 1 to 3 short lines every day.
inline MonthRows typicalMonth(int days) {
    MonthRows rows(static_cast<std::size_t>(days) + 1);
    rows[0] = encodeCp932(u"今月の目標：毎朝 6 時に起きる"_s);
    for (int day = 1; day <= days; ++day)
        rows[static_cast<std::size_t>(day)] = shortText(day);
    return rows;
}

// Every day linesPerDay long lines; the memo stays a typical one.
inline MonthRows heavyMonth(int days, int linesPerDay) {
    MonthRows rows = typicalMonth(days);
    for (int day = 1; day <= days; ++day) {
        std::string text;
        text.reserve(static_cast<std::size_t>(linesPerDay) * 104);
        for (int line = 0; line < linesPerDay; ++line) {
            if (line > 0)
                text += "\r\n";
            text += longLine(day, line);
        }
        rows[static_cast<std::size_t>(day)] = std::move(text);
    }
    return rows;
}

// lines 0 is the typical month.
inline MonthRows monthOf(int year, int month, int linesPerDay) {
    const int days = TCalendar::DaysPerMonth(year, month);
    return linesPerDay == 0 ? typicalMonth(days) : heavyMonth(days, linesPerDay);
}

// A plain write: the folders are made before anything is measured, and thousands of synced
// writes would take minutes.
inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
        throw EFCreateError(path);
}

// Writes the month's file into dataDir; returns its bytes.
inline std::string writeMonth(const std::string& dataDir, int year, int month,
                              const MonthRows& rows) {
    const std::string bytes = FormatSchedule(rows);
    char name[32];
    std::snprintf(name, sizeof name, "/%04d%02d.cal", year, month);
    writeBytes(dataDir + name, bytes);
    return bytes;
}

// count typical months ending just before year/month (the months a user kept over years).
inline void writePastMonths(const std::string& dataDir, int year, int month, int count) {
    for (int i = 0; i < count; ++i) {
        if (--month < 1) {
            month = 12;
            --year;
        }
        writeMonth(dataDir, year, month, typicalMonth(TCalendar::DaysPerMonth(year, month)));
    }
}

// hollyday.txt and sp_day.txt with count records between them.
inline void writeHolidays(const std::string& folder, int count) {
    std::string hollyday;
    std::string spday;
    for (int i = 0; i < count; ++i) {
        const int month = 1 + i % 12;
        const int day = 1 + (i * 7) % 28;
        std::string& out = i % 2 ? spday : hollyday;
        out += std::to_string(month) + " " + std::to_string(day) + " " +
               encodeCp932((i % 2 ? u"記念日%1"_s : u"祝日%1"_s).arg(i)) + "\r\n";
    }
    writeBytes(folder + "/" + kHollydayFileName, hollyday);
    writeBytes(folder + "/" + kSPdayFileName, spday);
}

} // namespace bench
