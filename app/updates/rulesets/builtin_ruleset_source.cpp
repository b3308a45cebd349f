/*
 * Reads the bundled manifest and rule-set files from one asset folder, turning a file that cannot
 * be opened into an error text that names its path.
 */
#include "updates/rulesets/builtin_ruleset_source.h"

#include <QFile>
#include <QStringDecoder>

#include "updates/rulesets/ruleset_manifest.h"

namespace vesk::updates {

namespace {

std::expected<QByteArray, std::string> readAsset(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return std::unexpected("cannot load asset " + path.toStdString() + ": " +
                           file.errorString().toStdString());
  return file.readAll();
}

}  // namespace

std::expected<std::string, std::string> BuiltInRulesetSource::loadBuiltInRulesetManifest() const {
  auto bytes = readAsset(folder_ + "/MANIFEST");
  if (!bytes) return std::unexpected(bytes.error());
  QStringDecoder decoder(QStringDecoder::Utf8);
  // The decoder converts only when its result becomes a QString, so this unused variable is what
  // makes hasError() meaningful. The original bytes are returned, not the decoded text.
  [[maybe_unused]] const QString text = decoder.decode(*bytes);
  if (decoder.hasError()) return std::unexpected("the bundled MANIFEST is not UTF-8");
  return bytes->toStdString();
}

std::expected<QByteArray, std::string> BuiltInRulesetSource::loadBuiltInRulesetFile(
    const std::string& name) const {
  // Tested before the name is joined to the folder by plain concatenation.
  if (!isPlainRulesetFileName(name)) return std::unexpected("not a plain file name: " + name);
  return readAsset(folder_ + "/" + QString::fromStdString(name));
}

}  // namespace vesk::updates
