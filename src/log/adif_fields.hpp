#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "log/adif.hpp"

namespace didada {

// One record's fields as read, names upper-case, in file order; both forms of the file
// reader meet here.
using AdifFields = std::vector<std::pair<std::string, std::string>>;

// The record the fields describe, or the reason it is refused (in `problem`).
std::optional<QsoRecord> RecordFromFields(const AdifFields& fields, std::string* problem);

// The fields a record is written with, names and values in the order of the file; `intl` adds
// the international fields of the texts that are not ASCII (the XML form only).
AdifFields FieldsFromRecord(const QsoRecord& record, bool intl);

}  // namespace didada
