#pragma once
// Long file work (unpacking an update) off the GUI thread: the job runs on a worker while
// the GUI thread keeps handling events through the EventPump until it has ended.
#include <functional>

// Runs `job` on a new thread and returns once it has ended. On virtual time the worker is
// joined for real, since the virtual clock does not wait for it.
void RunOffGuiThread(const std::function<void()> &job);
