/*
 * Builds rule-set files, complete sets with matching manifests, and a temporary data folder for
 * tests of the rule-set store. Bodies are encoded, compressed and given a header, then hashed into
 * a manifest, and the fixture writes one such set as the built-in source. Stores are created on
 * demand over the same folders, so what a test reads back comes from disk. A scripted file system
 * can refuse, garble or cut short the store's changes at a chosen point.
 */
#include "ruleset_test_support.h"

#include <algorithm>
#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

namespace vesk::updates::testing {

foundation::NotifierProvider<ConnectionSwitch> connectionSwitchProvider("connectionSwitchProvider");

// Writes seven bits per byte, lowest first, with the high bit set while more follow: 300 becomes
// 0xAC 0x02. The loop body runs before its test, so zero still yields one byte.
QByteArray leb128(std::uint64_t value) {
  QByteArray out;
  do {
    std::uint8_t byte = value & 0x7f;
    value >>= 7;
    if (value) byte |= 0x80;
    out.append(static_cast<char>(byte));
  } while (value);
  return out;
}

QByteArray rulesetBody(std::uint64_t count, const std::string& seed) {
  QByteArray body = leb128(count);
  // The count is written as given, but at most 64 entries follow, so a count of 1000 makes a small
  // body that holds fewer entries than it claims.
  for (std::uint64_t i = 0; i < std::min<std::uint64_t>(count, 64); ++i) {
    const QByteArray text = QByteArray::fromStdString(seed + "-" + std::to_string(i) + ".example");
    body.append('\0').append(leb128(static_cast<std::uint64_t>(text.size()))).append(text);
  }
  return body;
}

QByteArray rulesetFile(const QByteArray& body, std::uint8_t formatVersion) {
  // compress2 uses this variable both ways: it takes the buffer's capacity and leaves the
  // compressed length, to which the buffer is then cut. Without the cut, zero bytes would trail
  // the stream.
  uLongf size = compressBound(static_cast<uLong>(body.size()));
  QByteArray compressed(static_cast<qsizetype>(size), '\0');
  if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &size,
                reinterpret_cast<const Bytef*>(body.constData()), static_cast<uLong>(body.size()),
                9) != Z_OK)
    throw std::runtime_error("compress2 failed");
  compressed.resize(static_cast<qsizetype>(size));
  QByteArray file("SRS");
  file.append(static_cast<char>(formatVersion));
  return file + compressed;
}

QByteArray validRulesetFile(const std::string& seed, std::uint64_t rules) {
  return rulesetFile(rulesetBody(rules, seed));
}

const std::vector<std::string>& kSetNames() {
  static const std::vector<std::string> names{"ads.srs", "local-names.srs", "private-networks.srs"};
  return names;
}

// Listed in byte order, where capitals precede small letters, to match what folderEntries returns
// for a complete set.
const std::vector<std::string>& kSetFolderEntries() {
  static const std::vector<std::string> entries{"MANIFEST", "ads.srs", "local-names.srs",
                                                "private-networks.srs"};
  return entries;
}

RulesetSet RulesetSet::make(const std::string& version, const std::vector<std::string>& names,
                            const std::string& seed) {
  RulesetSet set;
  set.manifest.version = version;
  for (const auto& name : names) {
    // The name is mixed into the seed so that files of one set differ in content and hash; a
    // swapped file would otherwise go unnoticed.
    const QByteArray bytes = validRulesetFile(seed + ":" + name);
    set.files[name] = bytes;
    set.manifest.files.push_back(
        RulesetManifestFile{name, sha256Hex(bytes), static_cast<std::int64_t>(bytes.size())});
  }
  return set;
}

void writeBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write " + path.toStdString());
}

// An unreadable or missing file gives the same empty result as an empty one; use exists to tell
// them apart.
QByteArray readBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

bool exists(const QString& path) { return QFileInfo::exists(path); }

std::vector<std::string> folderEntries(const QString& folder) {
  std::vector<std::string> names;
  for (const auto& name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                 QDir::Hidden | QDir::System))
    names.push_back(name.toStdString());
  // Sorted again by bytes, so the order does not depend on how QDir compares names.
  std::ranges::sort(names);
  return names;
}

void writeSet(const QString& folder, const RulesetSet& set,
              std::optional<std::vector<std::string>> only) {
  QDir().mkpath(folder);
  // The filter limits only the files written. The manifest still lists the whole set, which lets a
  // test lay down an incomplete folder.
  for (const auto& [name, bytes] : set.files)
    if (!only || std::ranges::find(*only, name) != only->end())
      writeBytes(folder + "/" + QString::fromStdString(name), bytes);
  writeBytes(folder + "/MANIFEST", QByteArray::fromStdString(encodeRulesetManifest(set.manifest)));
}

RulesetFixture::RulesetFixture(const std::string& builtInVersion) {
  if (!root_.isValid()) throw std::runtime_error("no temporary folder");
  base_ = root_.path() + "/data";
  QDir().mkpath(base_);
  builtIn_ = RulesetSet::make(builtInVersion, kSetNames(), "builtin");
  writeSet(builtInFolder(), builtIn_);
}

RulesetStore RulesetFixture::store(std::shared_ptr<RulesetFileSystem> files) const {
  using namespace std::chrono_literals;
  return RulesetStore(base_, {10ms, 30ms, 60ms}, BuiltInRulesetSource(builtInFolder()),
                      std::move(files));
}

RulesetSet RulesetFixture::set(const std::string& version, const std::string& seed) const {
  return RulesetSet::make(version, kSetNames(), seed);
}

void RulesetFixture::writeState(const RulesetState& state) const {
  writeBytes(stateFile(), QByteArray::fromStdString(encodeRulesetState(state)));
}

RulesetState RulesetFixture::state() const { return store().readRulesetState(); }

std::optional<RulesetManifest> RulesetFixture::installedManifest() const {
  return store().readInstalledRulesetManifest();
}

// Compares the installed manifest and then the bytes of each file on disk. Extra files in the
// folder do not change the answer.
bool RulesetFixture::holds(const RulesetSet& set) const {
  const auto manifest = installedManifest();
  if (!manifest || manifest->version != set.manifest.version ||
      manifest->files != set.manifest.files)
    return false;
  for (const auto& [name, bytes] : set.files)
    if (readBytes(rulesets() + "/" + QString::fromStdString(name)) != bytes) return false;
  return true;
}

void ScriptedFileSystem::change() {
  // A negative crashAt turns this off. With 2, two changes pass and the third throws; the counter
  // is not raised then, so later changes throw as well, as if the process had ended. Each override
  // calls this first, so refused operations count too.
  if (crashAt >= 0 && changes_ >= crashAt) throw SimulatedCrash{};
  ++changes_;
}

FileResult<void> ScriptedFileSystem::write(const QString& path, const QByteArray& bytes) {
  change();
  if (std::ranges::find(refuseWritesTo, path.section('/', -1)) != refuseWritesTo.end())
    return std::unexpected(RulesetFileError{path, "disk full"});
  // Garbled writes report success while leaving wrong bytes on disk, so only a check of the
  // content can find them. Files are matched by the last part of their path, in whichever folder
  // they lie.
  if (std::ranges::find(garbleWritesTo, path.section('/', -1)) != garbleWritesTo.end())
    return RulesetFileSystem::write(path, bytes + "garbled");
  return RulesetFileSystem::write(path, bytes);
}

FileResult<void> ScriptedFileSystem::rename(const QString& from, const QString& to) {
  change();
  ++renameAttempts;
  // The first failures are temporary and use up the counter, so a retry can succeed: with 2, the
  // third attempt goes on. Names in refuseRenamesTo fail every time. Both kinds are included in
  // renameAttempts.
  if (failRenamesFirst > 0) {
    --failRenamesFirst;
    return std::unexpected(RulesetFileError{to, "file in use"});
  }
  if (std::ranges::find(refuseRenamesTo, to.section('/', -1)) != refuseRenamesTo.end())
    return std::unexpected(RulesetFileError{to, "file in use"});
  return RulesetFileSystem::rename(from, to);
}

FileResult<void> ScriptedFileSystem::remove(const QString& path) {
  change();
  return RulesetFileSystem::remove(path);
}

FileResult<void> ScriptedFileSystem::removeTree(const QString& folder) {
  change();
  return RulesetFileSystem::removeTree(folder);
}

FileResult<void> ScriptedFileSystem::makeFolder(const QString& folder) {
  change();
  return RulesetFileSystem::makeFolder(folder);
}

}  // namespace vesk::updates::testing
