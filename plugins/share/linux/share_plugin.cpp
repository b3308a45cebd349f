/*
 * Shares text by putting it on the system clipboard, and reads the clipboard's text back. No state
 * is kept here.
 */
#include <QClipboard>
#include <QGuiApplication>

#include "vesk/plugins/share.h"
#include "vesk_share_plugin.h"

namespace vesk::plugins {
namespace {

class ClipboardShare : public Share {
 public:
  bool shareText(const QString& text) override {
    auto* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    // Replaces whatever the clipboard held; true says the text was handed to Qt, not that anything
    // pasted it.
    clipboard->setText(text);
    return true;
  }
  QString clipboardText() const override {
    auto* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
  }
};

}  // namespace
}  // namespace vesk::plugins

extern "C" void VeskSharePluginRegisterWithRegistrar(VeskPluginRegistrarRef registrar) {
  VeskPluginRegistrarPublish(registrar, new vesk::plugins::ClipboardShare, [](void* s) {
    delete static_cast<vesk::plugins::ClipboardShare*>(s);
  });
}
