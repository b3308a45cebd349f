/*
 * Keeps the rule sets, their manifests and the state file on disk, going through the
 * RulesetFileSystem it is given. New content is written to a ".tmp" neighbour and then renamed
 * into place, either once or with waits between attempts. extractBuiltInRulesets ties the parts
 * together: it compares digests, replaces files that differ, prunes unlisted ones and writes
 * MANIFEST last. Unreadable state or manifests on disk are logged and treated as absent, whereas
 * failures of the built-in source are returned to the caller.
 */
#include "updates/rulesets/ruleset_store.h"

#include <algorithm>

#include <openssl/evp.h>
#include <qcoro/qcorotimer.h>
#include <QStringDecoder>

namespace vesk::updates {

using namespace std::chrono_literals;

const std::vector<std::chrono::milliseconds>& defaultRulesetRetryDelays() {
  // Built once and kept for the life of the program, so the returned reference stays valid.
  static const std::vector<std::chrono::milliseconds> delays{1s, 3s, 6s};
  return delays;
}

std::string sha256Hex(const QByteArray& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.constData(), static_cast<std::size_t>(bytes.size()), digest, &length,
             EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first, so the byte 0x3f becomes "3f".
    text.push_back(kHex[digest[i] >> 4]);
    text.push_back(kHex[digest[i] & 0x0f]);
  }
  return text;
}

RulesetStore::RulesetStore(QString baseDirectory,
                           std::vector<std::chrono::milliseconds> retryDelays,
                           BuiltInRulesetSource builtInSource,
                           std::shared_ptr<RulesetFileSystem> files)
    : baseDirectory_(std::move(baseDirectory)),
      retryDelays_(std::move(retryDelays)),
      builtInSource_(std::move(builtInSource)),
      files_(std::move(files)) {}

QString RulesetStore::rulesetsDirectory() const { return baseDirectory_ + "/rulesets"; }
QString RulesetStore::stagedRulesetsDirectory() const {
  return baseDirectory_ + "/rulesets-staged";
}
QString RulesetStore::rulesetStateFile() const { return baseDirectory_ + "/rulesets-state.json"; }

FileResult<QString> RulesetStore::fileIn(const QString& folder, const std::string& name) const {
  if (!isPlainRulesetFileName(name))
    return std::unexpected(
        RulesetFileError{folder, "not a plain file name: " + QString::fromStdString(name)});
  return folder + "/" + QString::fromStdString(name);
}

// A missing file gives the empty state silently. A failed read and a failed parse both fall
// through to the one warning below.
RulesetState RulesetStore::readRulesetState() const {
  const QString path = rulesetStateFile();
  if (!files_->isFile(path)) return {};
  auto bytes = files_->read(path);
  std::string failure;
  if (!bytes) {
    failure = bytes.error().toText();
  } else {
    auto state = parseRulesetState(bytes->toStdString());
    if (state) return *state;
    failure = state.error();
  }
  logger_.warning("rule-set state unreadable, starting afresh: " + failure);
  return {};
}

FileResult<void> RulesetStore::writeRulesetState(const RulesetState& state) const {
  return writeFileAtomically(rulesetStateFile(),
                             QByteArray::fromStdString(encodeRulesetState(state)));
}

std::optional<RulesetManifest> RulesetStore::readRulesetManifest(const QString& folder) const {
  const QString path = folder + "/MANIFEST";
  if (!files_->isFile(path)) return std::nullopt;
  std::string failure;
  if (auto bytes = files_->read(path); !bytes) {
    failure = bytes.error().toText();
  } else {
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Decoded only to detect invalid UTF-8; the parser below gets the raw bytes, not this text.
    [[maybe_unused]] const QString text = decoder.decode(*bytes);
    if (decoder.hasError()) {
      failure = "not UTF-8";
    } else if (auto manifest = parseRulesetManifest(bytes->toStdString())) {
      return std::move(*manifest);
    } else {
      failure = manifest.error();
    }
  }
  // Takes the part after the last slash, so the warning names "rulesets" or "rulesets-staged"
  // without the full path.
  const QString name = folder.section('/', -1);
  logger_.warning("MANIFEST in " + name.toStdString() + " unreadable: " + failure);
  return std::nullopt;
}

std::optional<RulesetManifest> RulesetStore::readInstalledRulesetManifest() const {
  return readRulesetManifest(rulesetsDirectory());
}

// The text is kept beside the parsed form because extractBuiltInRulesets writes it to disk
// unchanged.
std::expected<BuiltInRulesetManifest, std::string> RulesetStore::loadBuiltInManifest() const {
  auto text = builtInSource_.loadBuiltInRulesetManifest();
  if (!text) return std::unexpected(text.error());
  auto manifest = parseRulesetManifest(*text);
  if (!manifest) return std::unexpected("the bundled MANIFEST does not read: " + manifest.error());
  return BuiltInRulesetManifest{std::move(*text), std::move(*manifest)};
}

FileResult<void> RulesetStore::writeFileAtomically(const QString& path,
                                                   const QByteArray& bytes) const {
  // The temporary file sits in the same folder as the target, so the rename does not have to cross
  // file systems. If the write fails, the file at the target path has not been touched.
  const QString temp = path + ".tmp";
  if (auto written = files_->write(temp, bytes); !written) return written;
  return files_->rename(temp, path);
}

// The paths are taken by value because a coroutine's reference parameters could dangle once it
// suspends.
QCoro::Task<bool> RulesetStore::renameWithRetry(QString from, QString to) const {
  // Copies: the store may go while the waits run.
  const auto files = files_;
  const auto delays = retryDelays_;
  const auto logger = logger_;
  RulesetFileError last;
  for (std::size_t attempt = 0;; ++attempt) {
    auto renamed = files->rename(from, to);
    if (renamed) co_return true;
    last = renamed.error();
    // There is one more attempt than there are delays. With 1, 3 and 6 seconds the attempts start
    // after about 0, 1, 4 and 10 seconds, and the fourth refusal ends the loop without another
    // wait. An empty list means a single attempt.
    if (attempt >= delays.size()) break;
    co_await QCoro::sleepFor(delays[attempt]);
  }
  const QString reason = last.message.isEmpty() ? QString("rename refused") : last.message;
  logger.warning("rename to " + to.section('/', -1).toStdString() +
                 " refused: " + reason.toStdString());
  co_return false;
}

// A file that cannot be read counts as a mismatch, so extractBuiltInRulesets tries to replace it.
// The wanted digest is lowered because sha256Hex produces lower-case digits.
bool RulesetStore::fileMatchesDigest(const QString& path, std::string_view digest) const {
  if (!files_->isFile(path)) return false;
  auto bytes = files_->read(path);
  if (!bytes) return false;
  std::string wanted(digest);
  std::ranges::transform(wanted, wanted.begin(), [](unsigned char c) { return std::tolower(c); });
  return sha256Hex(*bytes) == wanted;
}

QCoro::Task<FileResult<void>> RulesetStore::extractBuiltInRulesets(
    BuiltInRulesetManifest builtIn) const {
  // A copy in the coroutine frame, since the store this was called on may be gone after a wait.
  const RulesetStore self = *this;
  const QString folder = self.rulesetsDirectory();
  if (auto made = self.files_->makeFolder(folder); !made) co_return made;
  for (const auto& file : builtIn.manifest.files) {
    auto target = self.fileIn(folder, file.name);
    if (!target) co_return std::unexpected(target.error());
    // Files already in place are skipped, so a run after an interrupted extraction only replaces
    // what is still missing or different.
    if (self.fileMatchesDigest(*target, file.sha256)) continue;
    auto bytes = self.builtInSource_.loadBuiltInRulesetFile(file.name);
    if (!bytes)
      co_return std::unexpected(RulesetFileError{*target, QString::fromStdString(bytes.error())});
    const QString temp = *target + ".tmp";
    if (auto written = self.files_->write(temp, *bytes); !written) co_return written;
    if (!co_await self.renameWithRetry(temp, *target))
      co_return std::unexpected(RulesetFileError{*target, "could not replace rule-set"});
  }
  // MANIFEST comes last: if a file above fails, the function returns early and the previous
  // MANIFEST, if there was one, stays. The new one is written only after the listed files are in
  // place.
  self.pruneStaleRulesets(builtIn.manifest);
  co_return self.writeFileAtomically(folder + "/MANIFEST", QByteArray::fromStdString(builtIn.text));
}

// Problems here are only logged, so a stale file that cannot be removed does not fail the
// extraction.
void RulesetStore::pruneStaleRulesets(const RulesetManifest& manifest) const {
  const QString folder = rulesetsDirectory();
  auto names = files_->listFiles(folder);
  if (!names) {
    logger_.warning("rule-set prune scan failed", names.error().toText());
    return;
  }
  const auto keep = rulesetFileNames(manifest);
  for (const QString& name : *names) {
    // Only names ending in ".srs" are candidates. An unlisted "old.srs" is removed, while MANIFEST
    // and a leftover "old.srs.tmp" stay.
    if (!name.endsWith(".srs") || keep.contains(name.toStdString())) continue;
    if (auto removed = files_->remove(folder + "/" + name); removed) {
      logger_.info("pruned stale rule-set " + name.toStdString());
    } else {
      logger_.warning("failed to prune stale rule-set " + name.toStdString() + ": " +
                      removed.error().toText());
    }
  }
}

// A missing folder is the normal case and returns silently. A failed removal is only logged, so
// callers cannot tell from the return that the staged set is still there.
void RulesetStore::deleteStagedRulesets() const {
  const QString folder = stagedRulesetsDirectory();
  if (!files_->isFolder(folder)) return;
  if (auto removed = files_->removeTree(folder); !removed)
    logger_.warning("could not delete staged rule-sets: " + removed.error().toText());
}

}  // namespace vesk::updates
