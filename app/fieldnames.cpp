/*
 * Decodes all the column names first, then makes repeats distinct in place, so index i of the
 * result stays column i of the table.
 */
#include "app/fieldnames.h"

#include <unordered_set>

#include "platform/textdecoder.h"
#include "spatial/records.h"

std::vector<std::string> DocumentFieldNames(const CRecordSet& records, CTextDecoder& decoder) {
    const int count = records.GetFieldCount();
    std::vector<std::string> names(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) decoder.Append(records.GetFieldName(i), names[static_cast<std::size_t>(i)]);
    // Every column's own name stays taken, so a later NAME_2 of the table keeps its name too.
    const std::unordered_set<std::string> own(names.begin(), names.end());
    std::unordered_set<std::string> given;
    for (std::string& name : names) {
        if (given.insert(name).second) continue;
        // For POP, POP, POP_2 the second POP passes over POP_2, which is in own, and becomes
        // POP_3; the third column keeps POP_2.
        for (int k = 2;; ++k) {
            std::string apart = name + "_" + std::to_string(k);
            if (own.count(apart) == 0 && given.insert(apart).second) {
                name = std::move(apart);
                break;
            }
        }
    }
    return names;
}
