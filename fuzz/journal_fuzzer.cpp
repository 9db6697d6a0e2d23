// Feeds arbitrary bytes to the journal reader. Besides the sanitizers' checks it traps when a
// result breaks the reader's contract: only a journal carries samples; every sample is in
// group 0 with a finite level and rate; the prefix up to validBytes reads to the same
// samples with nothing dropped at its end; and the samples written out again read back
// exactly, with nothing torn or damaged.
#include "core/files/journal.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using slm::JournalReadResult;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const JournalReadResult r = slm::readJournal(bytes);
    if (!r.ok()) {
        check(r.samples.empty() && r.validBytes == 0);
        return 0;
    }
    check(r.validBytes > 0 && r.validBytes <= size && bytes[r.validBytes - 1] == '\n');
    check(r.tornTail == (r.validBytes < size));
    for (const slm::Sample& s : r.samples)
        check(s.group == 0 && std::isfinite(s.value) && std::isfinite(s.sampleRate));

    const JournalReadResult prefix = slm::readJournal(bytes.substr(0, r.validBytes));
    check(prefix.ok() && !prefix.tornTail && prefix.samples == r.samples && prefix.damagedRecords == r.damagedRecords);

    std::string again = slm::formatJournalHeader(r.header);
    for (const slm::Sample& s : r.samples)
        again += slm::formatJournalRecord(s);
    const JournalReadResult back = slm::readJournal(again);
    check(back.ok() && !back.headerDamaged && back.header == r.header && back.samples == r.samples);
    check(!back.tornTail && back.damagedRecords == 0 && back.validBytes == again.size());
    return 0;
}
