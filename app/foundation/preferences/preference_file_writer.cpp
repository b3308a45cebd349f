#include "preferences/preference_file_writer.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include "files/atomic_file.h"
#include "preferences/preference_file.h"

namespace vesk::foundation {
namespace {

// `.<16 hex digits>.tmp`: a name no other write of any process picks.
QString uniqueTemporarySuffix() {
  return "." + QString::number(QRandomGenerator::system()->generate64(), 16) + ".tmp";
}

// What a change replaced in the members, to put it back when its write fails.
struct Undo {
  std::string key;
  std::optional<std::string> member;
};

}  // namespace

PreferenceFileWriter::PreferenceFileWriter(QString path, QByteArray content, Report report)
    : path_(std::move(path)), content_(std::move(content)), report_(std::move(report)) {}

PreferenceFileWriter::~PreferenceFileWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

std::uint64_t PreferenceFileWriter::submit(Change change) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(change));
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  wake_.notify_one();
  return ++submitted_;
}

void PreferenceFileWriter::run() {
  while (true) {
    std::deque<Change> changes;
    std::uint64_t first = 0;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return !queue_.empty() || stopping_; });
      if (queue_.empty()) return;
      changes.swap(queue_);
      first = taken_ + 1;
      taken_ += changes.size();
    }
    load();
    std::vector<Undo> undo;
    for (auto& change : changes) {
      switch (change.kind) {
        case Change::Kind::set: {
          auto [at, added] = members_.try_emplace(change.key, std::move(change.member));
          if (added) {
            undo.push_back(Undo{change.key, std::nullopt});
          } else {
            undo.push_back(Undo{change.key, std::exchange(at->second, std::move(change.member))});
          }
          break;
        }
        case Change::Kind::remove:
          if (auto found = members_.find(change.key); found != members_.end()) {
            undo.push_back(Undo{change.key, std::move(found->second)});
            members_.erase(found);
          }
          break;
        case Change::Kind::clear:
          // The store is cleared in memory whatever the write does; the next write follows it.
          members_.clear();
          undo.clear();
          break;
      }
    }
    auto error = write();
    if (error) {
      for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
        if (it->member)
          members_[it->key] = std::move(*it->member);
        else
          members_.erase(it->key);
      }
    }
    report_(Outcome{first, first + changes.size() - 1, std::move(error)});
  }
}

void PreferenceFileWriter::load() {
  if (std::exchange(loaded_, true)) return;
  removeStaleTemporaries(path_);
  // The text was read and checked when the store was opened, so it reads again.
  PreferenceMap values;
  try {
    values = parsePreferenceFile(std::string_view(content_.constData(), content_.size()));
  } catch (const PreferenceFileError&) {
    values.clear();
  }
  content_.clear();
  for (const auto& [key, value] : values)
    members_.emplace_hint(members_.end(), key, preferenceMember(key, value));
}

std::optional<QString> PreferenceFileWriter::write() {
  std::size_t size = 2;
  for (const auto& [key, member] : members_) size += member.size() + 1;
  QByteArray text;
  text.reserve(static_cast<qsizetype>(size));
  text.append('{');
  bool first = true;
  for (const auto& [key, member] : members_) {
    if (!std::exchange(first, false)) text.append(',');
    text.append(member.data(), static_cast<qsizetype>(member.size()));
  }
  text.append('}');
  // Content with nothing but the layout version costs nothing to lose: should a power cut spoil
  // it, the store starts on defaults and migrates again, which is where it stood. Only other
  // content waits for the disk (a fresh install's migration writes seven versions in a row).
  const bool worthKeeping = std::ranges::any_of(
      members_, [](const auto& member) { return member.first != kPreferencesVersionKey; });
  auto written =
      writeFileAtomically(path_, text, uniqueTemporarySuffix(), kOwnerOnly,
                          worthKeeping ? WriteDurability::flushed : WriteDurability::unflushed);
  if (!written) return written.error();
  return std::nullopt;
}

void removeStaleTemporaries(const QString& path) {
  const QFileInfo file(path);
  const QDir folder = file.dir();
  const auto cutoff = QDateTime::currentDateTimeUtc().addSecs(-60);
  for (const QFileInfo& temporary :
       folder.entryInfoList({file.fileName() + ".*.tmp"}, QDir::Files | QDir::Hidden)) {
    if (temporary.lastModified().toUTC() < cutoff) QFile::remove(temporary.filePath());
  }
}

}  // namespace vesk::foundation
