/*
 * Looks for a newer rule-set set on a mirror and hands it to the installer. A check stops early if
 * the last one is under a day old; otherwise it fetches the mirror's MANIFEST, plans against the
 * installed manifest, fetches the changed files one after another and installs them as a store
 * operation. The fetch relies on the plan having checked sizes and digests. A failed download
 * leaves the check time alone and asks for a retry in an hour, while a completed check, even one
 * that ends in a refusal, is recorded and waits a day.
 */
#include "updates/rulesets/ruleset_mirror.h"

#include <algorithm>
#include <regex>
#include <set>

#include <QStringDecoder>

#include "updates/rulesets/ruleset_file_check.h"
#include "updates/rulesets/ruleset_install.h"
#include "updates/rulesets/ruleset_store_chain.h"
#include "updates/rulesets/ruleset_version.h"

namespace vesk::updates {

using namespace std::chrono_literals;

namespace {

using CheckOutcome = std::expected<std::chrono::milliseconds, std::string>;

constexpr std::chrono::milliseconds kDay = 24h;
constexpr std::chrono::milliseconds kRetry = 1h;

std::string lower(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The mirror's manifest from the fetched bytes: strict UTF-8, a JSON object, a manifest.
std::optional<RulesetManifest> decodeMirrorManifest(const QByteArray& bytes) {
  // The decoded text itself is not used; decoding is run for hasError, so malformed UTF-8 is
  // turned down before the parser sees it.
  QStringDecoder decoder(QStringDecoder::Utf8);
  [[maybe_unused]] const QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  auto manifest = parseRulesetManifest(bytes.toStdString());
  if (!manifest) return std::nullopt;
  return std::move(*manifest);
}

std::string installText(const RulesetInstallResult& result) {
  return std::string(foundation::enumName(result.status)) + ": " + result.message;
}

// Fetches and checks each listed file; the kept bytes, or none once a file was refused or did
// not arrive (`unavailable` says which).
struct FetchedFiles {
  // Incomplete, and not to be installed, when either flag below is set.
  DownloadedRulesets files;
  bool unavailable = false;
  bool refused = false;
};

QCoro::Task<FetchedFiles> fetchFiles(const RulesetMirror& mirror, const RulesetManifest& manifest,
                                     std::vector<RulesetManifestFile> files,
                                     const foundation::Logger& log) {
  FetchedFiles fetched;
  for (const auto& file : files) {
    // planMirrorUpdate refuses a set with a missing or non-positive size, so there is a value
    // here. It also bounds the fetch.
    const std::int64_t size = *file.size;
    auto bytes = co_await mirror.fetch(mirror.baseUrl + "/v1/files/" + file.sha256 + ".srs", size);
    if (!bytes) {
      log.info("rule-set mirror: " + file.name + " unavailable (" +
               updateFailureText(bytes.error()) + ")");
      fetched.unavailable = true;
      co_return fetched;
    }
    std::optional<std::string> problem;
    const QByteArray& body = bytes->bytes;
    // The length is compared first, which spares hashing a body that cannot match. The digest is
    // compared as it stands, because the plan lets only lower-case hex through.
    if (body.size() != size) {
      problem = std::to_string(body.size()) + " bytes, expected " + std::to_string(size);
    } else if (sha256Hex(body) != file.sha256) {
      problem = "does not match its digest";
    } else {
      problem = verifyRulesetFile(body);
    }
    if (problem) {
      log.warning("rule-set mirror: " + manifest.version + " refused: " + file.name + " " +
                  *problem);
      fetched.refused = true;
      co_return fetched;
    }
    fetched.files.emplace_back(file.name, std::move(bytes->bytes));
  }
  co_return fetched;
}

}  // namespace

RulesetMirrorPlan planMirrorUpdate(const RulesetManifest& mirror, const RulesetManifest& installed,
                                   const std::vector<std::string>& rejected) {
  static const std::regex kDigest("^[0-9a-f]{64}$");
  if (!parseRulesetVersion(mirror.version)) return MirrorRefused{"unreadable version"};
  if (mirror.schema != 1)
    return MirrorRefused{"schema " + std::to_string(mirror.schema) + ", this build loads 1"};
  // sameRulesetFileList ignores repeats, so they are caught here: three entries with two distinct
  // names are refused.
  if (rulesetFileNames(mirror).size() != mirror.files.size())
    return MirrorRefused{"a file is listed twice"};
  if (!sameRulesetFileList(mirror, installed))
    return MirrorRefused{"file list differs from this build's"};
  if (std::ranges::find(rejected, mirror.version) != rejected.end())
    return MirrorSkip{"rejected before"};
  // An installed version that cannot be read does not hold the mirror's set back.
  if (parseRulesetVersion(installed.version) &&
      !isNewerRulesetVersion(mirror.version, installed.version))
    return MirrorSkip{"nothing newer"};
  std::int64_t total = 0;
  for (const auto& file : mirror.files) {
    // The digest becomes part of the file's address and is later compared letter for letter, so
    // upper-case hex is refused too.
    if (!std::regex_match(file.sha256, kDigest))
      return MirrorRefused{file.name + " has a malformed digest"};
    if (!file.size || *file.size <= 0) return MirrorRefused{file.name + " has no size"};
    if (*file.size > kMirrorFileCap)
      return MirrorRefused{file.name + " is " + std::to_string(*file.size) +
                           " bytes, over the cap"};
    total += *file.size;
  }
  // Counts each listed file, also those that need no download. Two files of 1200000 bytes pass the
  // cap for one file (1572864) but together make 2400000, over the 2097152 for a set.
  if (total > kMirrorSetCap)
    return MirrorRefused{"the set is " + std::to_string(total) + " bytes, over the cap"};
  MirrorFetch plan;
  for (const auto& file : mirror.files) {
    // Only the installed digest is lower-cased; the mirror's has just been required to be.
    const auto same = std::ranges::find(installed.files, file.name, &RulesetManifestFile::name);
    if (same == installed.files.end() || lower(same->sha256) != file.sha256)
      plan.files.push_back(file);
  }
  // The list is empty when a newer version has the same bytes. The installer still runs then, and
  // records the new MANIFEST and the pending version.
  return plan;
}

QCoro::Task<FileResult<void>> markRulesetMirrorChecked(RulesetStore store, QDateTime now) {
  co_return co_await runRulesetStoreOperation<FileResult<void>>(
      [store, now]() -> QCoro::Task<FileResult<void>> {
        // An install just before this may have written `pending`; saving the caller's earlier copy
        // of the state would wipe it.
        RulesetState state = store.readRulesetState();
        state.lastCheck = now.toUTC();
        co_return store.writeRulesetState(state);
      });
}

QCoro::Task<CheckOutcome> checkRulesetMirror(RulesetMirror mirror) {
  const foundation::Logger log("ruleset_update");
  // Read once and used for both the wait and the record, so the day counts from the start of the
  // check.
  const QDateTime now = mirror.clock();
  const RulesetStore store = mirror.store;
  const RulesetState state = co_await runRulesetStoreOperation<RulesetState>(
      [store]() -> QCoro::Task<RulesetState> { co_return store.readRulesetState(); });

  if (state.lastCheck) {
    const auto since = std::chrono::milliseconds(state.lastCheck->msecsTo(now));
    // A last check in the future does not hold the check back.
    if (since >= 0ms && since < kDay) co_return kDay - since;
  }
  const auto installed = store.readInstalledRulesetManifest();
  if (!installed) {
    log.warning("no installed rule-sets to compare against; skipping the mirror");
    co_return kRetry;
  }

  auto manifestBytes = co_await mirror.fetch(mirror.baseUrl + "/v1/MANIFEST", kMirrorManifestCap);
  if (!manifestBytes) {
    log.info("rule-set mirror: manifest unavailable (" + updateFailureText(manifestBytes.error()) +
             ")");
    co_return kRetry;
  }
  const auto manifest = decodeMirrorManifest(manifestBytes->bytes);
  if (!manifest) {
    log.info(std::string("rule-set mirror: manifest unavailable (") + kUnreadableManifestText +
             ")");
    co_return kRetry;
  }

  // Uses the state and manifest read before the fetches. The installer reads both again and
  // repeats the rejected and newer tests, so a change in between is still noticed.
  const auto plan = planMirrorUpdate(*manifest, *installed, state.rejected);
  const std::string& mv = manifest->version;
  if (const auto* skip = std::get_if<MirrorSkip>(&plan)) {
    log.debug("rule-set mirror: " + skip->reason + " (" + installed->version + ")");
  } else if (const auto* refused = std::get_if<MirrorRefused>(&plan)) {
    log.warning("rule-set mirror: " + mv + " refused: " + refused->reason);
  } else {
    const auto& files = std::get<MirrorFetch>(plan).files;
    log.info("rule-set mirror: " + mv + " available, " + std::to_string(files.size()) +
             " files to fetch");
    std::optional<FetchedFiles> fetched;
    try {
      fetched = co_await fetchFiles(mirror, *manifest, files, log);
    } catch (const RulesetInflaterError& error) {
      co_return std::unexpected(std::string("rule-set file check failed: ") + error.what());
    }
    if (fetched->unavailable) co_return kRetry;
    if (!fetched->refused) {
      auto downloads = std::move(fetched->files);
      auto result =
          co_await runRulesetStoreOperation<std::expected<RulesetInstallResult, std::string>>(
              [store, set = *manifest, downloads] {
                return installDownloadedRulesets(store, set, downloads);
              });
      // A refused or staged result is logged like an installed one and the day still counts; an
      // error ends the check unrecorded.
      if (!result) co_return std::unexpected(result.error());
      log.info("rule-set mirror: " + mv + " " + installText(*result));
    }
  }

  if (auto marked = co_await markRulesetMirrorChecked(store, now); !marked)
    co_return std::unexpected(marked.error().toText());
  co_return kDay;
}

}  // namespace vesk::updates
