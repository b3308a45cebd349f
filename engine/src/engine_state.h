#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QLibrary>

#include "vesk/engine/vesk_engine.h"
#include "view_host_impl.h"

// The engine behind the C handles: the app module, the plug-ins' services and the view.
struct VeskPluginRegistrar_ {
  VeskEngine_* engine = nullptr;
  std::string name;
};

struct PublishedService {
  void* service = nullptr;
  void (*destroy)(void*) = nullptr;
};

struct VeskEngine_ {
  std::string assetsPath;
  std::string appLibraryPath;
  std::string entrypoint;
  std::vector<std::string> arguments;
  std::unique_ptr<QLibrary> appLibrary;
  bool ownsApplication = false;
  bool running = false;
  std::map<std::string, std::unique_ptr<VeskPluginRegistrar_>> registrars;
  // In publication order, so they end in the reverse order.
  std::vector<std::pair<std::string, PublishedService>> services;
  std::unique_ptr<vesk::engine::ViewHostImpl> view;
  // Plug-ins' hooks on the host's top-level window messages, in the order they were added.
  std::vector<std::pair<VeskTopLevelWindowProcDelegate, void*>> windowProcDelegates;
};

struct VeskViewController_ {
  VeskEngine_* engine = nullptr;
};
