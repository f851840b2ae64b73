#pragma once
// The UI thread's contract, checked. Controls, windows and the pages run on the UI thread only;
// a call from another thread races with the event loop, which shows up, if ever, as a rare
// corruption far from its cause. Their UI-only methods call ExpectUiThread first: debug and
// sanitizer builds abort there, naming the method, when another thread calls; release builds
// check nothing.
//
// The UI thread is the thread that created the kit::Application. Without one (the kit's
// portable tests, which run no backend) there is no UI thread and nothing is checked.
namespace kit {

#ifdef NDEBUG
inline void ExpectUiThread(const char* /*method*/) {}
#else
void ExpectUiThread(const char* method);
#endif

namespace detail {
// The Application's start and end: the calling thread becomes, and stops being, the UI thread.
void BindUiThread();
void UnbindUiThread();
}  // namespace detail

}  // namespace kit
