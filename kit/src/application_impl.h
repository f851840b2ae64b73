#pragma once
// The state behind kit::Application, shared by the file that starts the platform backend
// (application_start.cpp) and the one that serves the skin and the rest (application.cpp). They
// are apart so that a program using the kit's portable part without any backend (its tests on
// a system that has none yet) links without the backend's entry point.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "backend.h"
#include "kit/application.h"
#include "skin_archive.h"

namespace kit {

struct Application::Impl {
  std::unique_ptr<detail::Backend> backend;
  mutable std::mutex skinMutex;
  std::shared_ptr<detail::SkinArchive> skin;
  std::uint64_t skinGeneration = 0;  // guarded by skinMutex
  std::function<void(int)> fatalExit;
};

namespace detail {
// The running Application; null before and after it. Set and cleared on the UI thread.
extern Application* g_application;
}  // namespace detail

}  // namespace kit
