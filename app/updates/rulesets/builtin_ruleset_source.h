#pragma once

#include <expected>
#include <string>

#include <QByteArray>
#include <QString>

namespace vesk::updates {

// The rule-set set shipped with the app: its MANIFEST and files under one folder of the app's
// assets (":/assets/rulesets", compiled into the app by the build).
class BuiltInRulesetSource {
 public:
  static constexpr const char* kAssetFolder = ":/assets/rulesets";

  explicit BuiltInRulesetSource(QString folder = kAssetFolder) : folder_(std::move(folder)) {}

  // The MANIFEST's text exactly as shipped; fails when the asset is missing or not UTF-8.
  std::expected<std::string, std::string> loadBuiltInRulesetManifest() const;
  std::expected<QByteArray, std::string> loadBuiltInRulesetFile(const std::string& name) const;

  const QString& folder() const { return folder_; }

 private:
  QString folder_;
};

}  // namespace vesk::updates
