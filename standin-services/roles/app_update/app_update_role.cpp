/*
 * Turns a scenario section into two prepared answers, an update offer and the installer it names,
 * and returns copies of them on each request. Configuring runs in one direction: the installer
 * bytes come first, the manifest takes its size and digest from them, the signed envelope carries
 * the manifest's text, and the installer faults are applied last, to a separate copy. That order
 * is what turns a fault into a mismatch between the offer and the download. Routes are added only
 * once a configure call with a section has run to its end.
 */
#include "roles/app_update/app_update_role.h"

#include <set>

#include <QFile>

#include "roles/ruleset_mirror/ruleset_file_writer.h"
#include "server/scenario_error.h"

namespace vesk::standin {
namespace {

using Json = nlohmann::ordered_json;

// Strict keys make a misspelt setting stop the scenario instead of being ignored: a section with
// "manifst" fails with "app_update: unknown key [manifst]".
void allowOnly(const Json& object, const std::set<std::string>& keys, const std::string& where) {
  for (const auto& [key, _] : object.items())
    if (!keys.contains(key)) throw ScenarioError(where + ": unknown key [" + key + "]");
}

// An absent key reads as "none", so callers compare fault names without testing for presence
// first. The type is checked before the text is taken, because get<std::string> on a number would
// throw the JSON library's own error, without the place in the scenario.
std::string oneOf(const Json& section, const std::string& key, const std::set<std::string>& names,
                  const std::string& where) {
  if (!section.contains(key)) return "none";
  const auto& value = section.at(key);
  if (!value.is_string() || !names.contains(value.get<std::string>()))
    throw ScenarioError(where + "." + key + ": unknown fault [" + value.dump() + "]");
  return value.get<std::string>();
}

QByteArray readFile(const QString& path, const std::string& where) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw ScenarioError(where + ": cannot read " + path.toStdString());
  return file.readAll();
}

// The installer's bytes: the stand-in installer program (the default), a file, a text or a run of
// bytes, padded to a size when asked.
QByteArray installerBytes(const Json* spec, const std::string& where) {
  // A null pointer means the key was absent. A key written as JSON null arrives as a valid pointer
  // and is refused by the object check that follows.
  if (!spec) return readFile(VESK_STANDIN_INSTALLER_PROGRAM, where);
  if (!spec->is_object()) throw ScenarioError(where + ": an object is expected");
  allowOnly(*spec, {"standin", "file", "text", "bytes", "pad_to"}, where);
  QByteArray bytes;
  if (spec->contains("file")) {
    if (!spec->at("file").is_string()) throw ScenarioError(where + ".file: a path is expected");
    bytes = readFile(QString::fromStdString(spec->at("file").get<std::string>()), where + ".file");
  } else if (spec->contains("text")) {
    if (!spec->at("text").is_string()) throw ScenarioError(where + ".text: a text is expected");
    bytes = QByteArray::fromStdString(spec->at("text").get<std::string>());
  } else if (spec->contains("bytes")) {
    const auto& count = spec->at("bytes");
    if (!count.is_number_integer() || count.get<std::int64_t>() < 0 ||
        count.get<std::int64_t>() > (1 << 30))
      throw ScenarioError(where + ".bytes: a count up to 1 GiB is expected");
    bytes.resize(static_cast<qsizetype>(count.get<std::int64_t>()));
    // A fixed pattern gives the same digest for the same count on each run; the first three bytes
    // are 7, 38 and 69.
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + 7);
  } else {
    bytes = readFile(VESK_STANDIN_INSTALLER_PROGRAM, where);
  }
  if (spec->contains("pad_to")) {
    const auto& size = spec->at("pad_to");
    if (!size.is_number_integer() || size.get<std::int64_t>() < 0 ||
        size.get<std::int64_t>() > (1 << 30))
      throw ScenarioError(where + ".pad_to: a size up to 1 GiB is expected");
    const auto target = static_cast<qsizetype>(size.get<std::int64_t>());
    // Padding only lengthens: a text "abc" with pad_to 10 gains seven zero bytes, while pad_to 2
    // leaves it at three.
    if (target > bytes.size()) bytes.append(QByteArray(target - bytes.size(), '\0'));
  }
  return bytes;
}

// The manifest: what the scenario gives, over a default update of the installer served here
// (its path, size and digest unless the scenario names others).
Json manifestOf(const Json* given, const QByteArray& installer, const std::string& where) {
  // ordered_json keeps keys in insertion order, so this sequence is also the order of the fields
  // in the text that gets signed.
  Json manifest = Json::object();
  manifest["schema"] = 1;
  manifest["platform"] = "windows";
  manifest["channel"] = "stable";
  manifest["version"] = "1.7.0";
  manifest["build"] = 10700;
  manifest["published_at"] = "2026-01-15T09:00:00Z";
  manifest["important"] = false;
  Json file = Json::object();
  file["path"] = "app/windows/VeskVPN-setup.exe";
  file["size"] = installer.size();
  file["sha256"] = sha256Hex(installer);
  manifest["installer"] = file;
  if (!given) return manifest;
  if (!given->is_object()) throw ScenarioError(where + ": an object is expected");
  for (const auto& [key, value] : given->items()) {
    // An installer object is merged field by field, so {"installer": {"size": 5}} changes the size
    // and keeps the computed path and digest. Other keys replace the default whole, and keys
    // unknown here are added, which lets a scenario write a manifest with odd fields.
    if (key == "installer" && value.is_object()) {
      for (const auto& [name, item] : value.items()) manifest["installer"][name] = item;
    } else {
      manifest[key] = value;
    }
  }
  return manifest;
}

// The pointer refers into the section itself, so it is valid only while the section lives and is
// unchanged.
const Json* sectionAt(const Json& section, const char* key) {
  return section.contains(key) ? &section.at(key) : nullptr;
}

}  // namespace

void AppUpdateRole::configure(const Json* section, const RoleContext& context) {
  if (!section) return;
  const std::string where = "app_update";
  if (!section->is_object()) throw ScenarioError(where + ": an object is expected");
  allowOnly(*section,
            {"manifest", "installer", "installer_fault", "offer_fault", "offer_status",
             "offer_behaviour", "offer_text", "offer_base64"},
            where);
  const auto installerFault =
      oneOf(*section, "installer_fault",
            {"none", "digest", "oversize", "short", "truncate", "missing", "stall"}, where);
  const auto offerFault =
      oneOf(*section, "offer_fault", {"none", "signature", "unknown_key"}, where);

  const QByteArray installer =
      installerBytes(sectionAt(*section, "installer"), where + ".installer");
  const Json manifest = manifestOf(sectionAt(*section, "manifest"), installer, where + ".manifest");

  // The offer: as the scenario writes it, or the manifest signed (and then spoilt when asked).
  if (section->contains("offer_text") || section->contains("offer_base64")) {
    // The text form wins when both keys are given. Neither form needs a signing key, and the
    // manifest built above is then used only to find the installer's path.
    const bool text = section->contains("offer_text");
    const auto& value = section->at(text ? "offer_text" : "offer_base64");
    if (!value.is_string())
      throw ScenarioError(where + (text ? ".offer_text" : ".offer_base64") +
                          ": a text is expected");
    const auto written = QByteArray::fromStdString(value.get<std::string>());
    offer_ =
        Answer::text(200, text ? written : QByteArray::fromBase64(written), "application/json");
  } else {
    if (!context.updateSigner || !context.updateSigner->hasKey())
      throw ScenarioError(where + ": offers need the update signing key (--update-key)");
    // The signature fault below edits a copy of these same bytes, so the envelope's payload
    // differs from what was signed by a single byte.
    const auto payload = QByteArray::fromStdString(manifest.dump());
    Json envelope = context.updateSigner->envelope(payload);
    if (offerFault == "signature") {
      // One byte of the signed text changed, the signature kept.
      QByteArray changed = payload;
      const auto at = changed.indexOf("\"stable\"");
      // Since at is the opening quote, at + 1 is the letter: "stable" becomes "Stable". When the
      // manifest's text has no "stable", indexOf gives -1 and the change falls on byte 0, the
      // opening brace.
      changed[at + 1] = 'S';
      envelope["payload"] = changed.toBase64().toStdString();
    }
    if (offerFault == "unknown_key") envelope["key_id"] = "unknown-key";
    offer_ = Answer::json(200, envelope);
  }
  if (section->contains("offer_status")) {
    if (!section->at("offer_status").is_number_integer())
      throw ScenarioError(where + ".offer_status: a status is expected");
    const int status = section->at("offer_status").get<int>();
    // Another status replaces the whole offer, body included. The behaviour is set after this step
    // because it would otherwise be lost with the replaced answer.
    if (status != 200) offer_ = Answer::empty(status);
  }
  if (section->contains("offer_behaviour"))
    offer_.behaviour =
        answerBehaviourOf(section->at("offer_behaviour"), where + ".offer_behaviour");

  // The installer, under the path the manifest names.
  const auto& path = manifest["installer"]["path"];
  // Manifest paths have no leading slash, so "app/windows/VeskVPN-setup.exe" is served at
  // "/app/windows/VeskVPN-setup.exe". A path that is not a text stays as written in the manifest
  // while the installer falls back to the default place.
  installerPath_ = "/" + (path.is_string() ? path.get<std::string>()
                                           : std::string("app/windows/VeskVPN-setup.exe"));
  // Size faults change this copy alone: for an installer of 1000 bytes the computed manifest size
  // stays 1000, while "oversize" serves 1001 and "short" 999.
  QByteArray served = installer;
  if (installerFault == "digest") served[served.size() - 1] = static_cast<char>(~served.back());
  if (installerFault == "oversize") served.append('x');
  if (installerFault == "short") served.chop(1);
  // The route and the manifest entry remain for a missing installer; only the answer turns into a
  // 404.
  installer_ = installerFault == "missing" ? Answer::json(404, {{"error", "no such installer"}})
                                           : Answer::text(200, served, "application/octet-stream");
  if (installerFault == "truncate") installer_.behaviour = AnswerBehaviour::truncate;
  if (installerFault == "stall") installer_.behaviour = AnswerBehaviour::stall;
  configured_ = true;
}

// The handlers capture this, so the role must outlive the route table.
void AppUpdateRole::addRoutes(RouteTable& routes) {
  if (!configured_) return;
  routes.exact("GET", kOfferPath, [this](const StandinRequest&) { return offer_; });
  routes.exact("GET", installerPath_, [this](const StandinRequest&) { return installer_; });
}

}  // namespace vesk::standin
