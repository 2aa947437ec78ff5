#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_result.hpp"
#include "journal/journal.hpp"

namespace didada {

// The journal is saved only when the operator asks. For the ways out that cannot ask (a
// signal, a crash, kill -9, power loss) every new entry is also appended to a recovery file
// next to the journal, `<journal>.recovery`, and flushed to disk at once; whatever it holds
// at the next start are entries that were never saved, offered back to the operator. The
// journal file itself is never written here.
//
// At opening, what the recovery file holds is moved aside into `<journal>.recovery-earlier`
// (joined to what an earlier start left there unanswered), so that this run's own forgetting
// cannot lose it before the operator has answered; PutBack or DiscardLeftOver removes it.
// Both files are Windows-1251 lines with CR LF, oldest first. GUI thread only, like the journal.
class JournalRecovery {
 public:
  // Creates the data folder and the recovery file when missing; on failure the reason.
  static FileResult<std::unique_ptr<JournalRecovery>> Open(const std::filesystem::path& journalFile);
  ~JournalRecovery();
  JournalRecovery(const JournalRecovery&) = delete;
  JournalRecovery& operator=(const JournalRecovery&) = delete;

  // Entries of earlier runs that were never saved, oldest first; empty when there is nothing
  // to offer.
  const std::vector<std::string>& leftOver() const { return leftOver_; }

  // One new journal entry, appended and flushed before this returns.
  FileResult<void> Append(std::string_view entry);
  // The journal holds nothing unsaved any more (saved, opened, or cleared on purpose).
  FileResult<void> Forget();

  // The operator's answer to the offer. PutBack: the left-over entries go on top of the
  // journal (the newest on top, unsaved) and into this run's recovery file. Either way the
  // earlier file is removed once that is done.
  FileResult<void> PutBack(Journal& journal);
  void DiscardLeftOver();

  const std::filesystem::path& file() const { return file_; }
  const std::filesystem::path& earlierFile() const { return earlier_; }

 private:
  JournalRecovery(std::filesystem::path file, std::filesystem::path earlier, int fd, std::vector<std::string> leftOver);

  std::filesystem::path file_;
  std::filesystem::path earlier_;
  int fd_;
  std::vector<std::string> leftOver_;
};

}  // namespace didada
