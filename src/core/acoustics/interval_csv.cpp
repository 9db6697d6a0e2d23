/*
 * Renders interval rows as CSV text: the header line, then for each row the start text, the sample
 * count and the five levels in the header's order, every line ending in CR LF.
 */
#include "core/acoustics/interval_csv.h"

#include "core/common/csv_field.h"
#include "core/common/json_text.h"

#include <cmath>

namespace slm {

namespace {

std::string numberField(const std::optional<double>& v)
{
    // A missing level or a non-finite one (NaN, infinity) becomes an empty field.
    return v && std::isfinite(*v) ? jsonNumber(v) : std::string();
}

}  // namespace

std::string formatIntervalCsv(std::span<const IntervalLevel> rows)
{
    std::string out = std::string(kIntervalCsvHeader) + "\r\n";
    for (const IntervalLevel& r : rows) {
        out += csvField(r.start);
        out += ',' + std::to_string(r.count);
        for (const std::optional<double>* v : {&r.leq, &r.max, &r.min, &r.l10, &r.l90})
            out += ',' + numberField(*v);
        out += "\r\n";
    }
    return out;
}

}  // namespace slm
