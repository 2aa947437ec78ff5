#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "log/adif.hpp"

namespace didada {

// One record's fields as read, names upper-case, in file order; both forms of the file
// reader meet here.
using AdifFields = std::vector<std::pair<std::string, std::string>>;

// Why a record's fields make no record.
struct AdifRefusal {
  std::string reason;  // UTF-8
};

// The record the fields describe, or why it is refused.
Result<QsoRecord, AdifRefusal> RecordFromFields(const AdifFields& fields);

// The fields a record is written with, names and values in the order of the file; `intl` adds
// the international fields of the texts that are not ASCII (the XML form only).
AdifFields FieldsFromRecord(const QsoRecord& record, bool intl);

}  // namespace didada
