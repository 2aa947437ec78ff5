#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace didada {

// One prepared statement with its parameters bound by position (1-based), never by building
// SQL from a value. Owns the statement; the connection must outlive it. Not thread-safe.
class SqliteStatement {
 public:
  // `ok()` is false when the SQL did not prepare; `error()` then says why.
  SqliteStatement(sqlite3* db, std::string_view sql);
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  ~SqliteStatement();

  bool ok() const { return statement_ != nullptr; }

  SqliteStatement& Bind(int index, std::int64_t value);
  SqliteStatement& Bind(int index, std::string_view text);
  SqliteStatement& Bind(int index, const std::optional<std::int64_t>& value);

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step();
  // Ready for another run with new parameters.
  void Reset();

  std::int64_t Int(int column) const;
  std::optional<std::int64_t> OptionalInt(int column) const;
  std::string Text(int column) const;

 private:
  sqlite3_stmt* statement_ = nullptr;
};

// The connection's last error as one line.
std::string SqliteMessage(sqlite3* db);

}  // namespace didada
