/*
 * Receives links from the launch arguments and from the app-links plug-in, checks them and streams
 * the accepted ones. Both sources go through one gate, which numbers what it delivers and logs
 * what it drops. Listening to the stream registers the schemes and connects the sources; ending
 * the subscription disconnects them.
 */
#include "ui/links/app_links.h"

#include <QObject>
#include <QTimer>

#include "directories/app_info.h"
#include "logging/logger.h"
#include "ui/links/url_scheme.h"
#include "vesk/plugins/app_links.h"
#include "vesk/plugins/plugin_lookup.h"
#include "vesk/plugins/plugin_names.h"

namespace vesk::ui {
namespace {

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Decoding replaces malformed sequences with U+FFFD, so encoding the result again gives different
// bytes exactly when something was replaced.
bool validUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8() ==
         QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Delivers checked links with rising serials; drops the others with one line naming why.
class LinkGate {
 public:
  explicit LinkGate(foundation::StreamHandlers<IncomingLink> out) : out_(std::move(out)) {}

  void offer(std::string_view link) {
    if (const auto checked = checkAppLink(link); !checked) {
      // Only the fault and the length are logged, never the link's text.
      foundation::namedLogger("app_links")
          .warning("ignoring a malformed link [" + foundation::enumName(checked.error()) +
                   "] of [" + std::to_string(link.size()) + "] bytes");
      return;
    }
    // The serial rises only for delivered links, starting at 1; a dropped link leaves no gap.
    if (out_.onData) out_.onData(IncomingLink{++serial_, std::string(link)});
  }

 private:
  foundation::StreamHandlers<IncomingLink> out_;
  int serial_ = 0;
};

void registerAppLinkSchemes() {
  for (const auto scheme : kAppLinkSchemes) registerUrlScheme(scheme);
}

}  // namespace

std::expected<void, AppLinkFault> checkAppLink(std::string_view link) {
  // Comes first so that the scans below work on a bounded length.
  if (link.size() > kMaxAppLinkBytes) return std::unexpected(AppLinkFault::oversized);
  if (!validUtf8(link)) return std::unexpected(AppLinkFault::badEncoding);
  for (std::size_t i = 0; i < link.size(); ++i) {
    // Plain char may be signed: without the cast, the bytes of non-ASCII letters would be negative
    // and fail the test below as control characters.
    const auto c = static_cast<unsigned char>(link[i]);
    if (c < 0x20 || c == 0x7f) return std::unexpected(AppLinkFault::badEncoding);
    // Both digits must lie inside the link: "%41" passes, while a final "%4" is refused before
    // anything past the end is read.
    if (c == '%' && (i + 2 >= link.size() || !isHex(link[i + 1]) || !isHex(link[i + 2])))
      return std::unexpected(AppLinkFault::badEncoding);
  }
  const auto separator = link.find("://");
  if (separator == std::string_view::npos) return std::unexpected(AppLinkFault::unknownScheme);
  const auto scheme = link.substr(0, separator);
  bool known = false;
  // The comparison is exact, so a scheme in capitals is refused.
  for (const auto candidate : kAppLinkSchemes) known = known || scheme == candidate;
  if (!known) return std::unexpected(AppLinkFault::unknownScheme);
  auto rest = link.substr(separator + 3);
  // With no delimiter the whole rest is the host. "import?x=1" gives "import", while "import:80/"
  // gives "import:80" and is refused.
  const auto host = rest.substr(0, rest.find_first_of("/?#"));
  if (host != "import") return std::unexpected(AppLinkFault::unknownHost);
  return {};
}

foundation::StreamProvider<IncomingLink> myAppLinksProvider(
    "myAppLinksProvider", [](foundation::Ref& ref) {
      const auto launchArgs = ref.read(foundation::launchArgsProvider);
      return foundation::Stream<IncomingLink>(
          [launchArgs](foundation::StreamHandlers<IncomingLink> out) -> foundation::Subscription {
            registerAppLinkSchemes();
            // Shared by the plug-in connection and the launch timer, so their links draw from one
            // series of serials.
            auto gate = std::make_shared<LinkGate>(std::move(out));
            // Ties the connection and the pending timer to one object; deleting it stops both.
            auto* context = new QObject;
            if (auto* links = plugins::findPlugin<plugins::AppLinks>(plugins::kAppLinks)) {
              QObject::connect(links, &plugins::AppLinks::linkReceived, context,
                               [gate](const QString& link) { gate->offer(link.toStdString()); });
            }
            // The launch link follows the listen, as a forwarded one would.
            for (const auto& argument : launchArgs) {
              // Only the first matching argument is taken as the launch link.
              if (!argument.starts_with("vesk://")) continue;
              QTimer::singleShot(0, context, [gate, argument] { gate->offer(argument); });
              break;
            }
            // Deleting the context also cancels a launch link that has not been delivered yet.
            return foundation::Subscription([context] { delete context; });
          });
    });

}  // namespace vesk::ui
