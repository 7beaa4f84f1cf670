#include "search/workers.h"

#include <condition_variable>
#include <mutex>

// Never destroyed: a parked worker still waits on it while the process ends.
struct Worker {
    std::mutex mutex;
    std::condition_variable cv;
    ThreadFunction job = nullptr;
    void* arg = nullptr;
};

static void* worker_main(void* p)
{
    Worker* w = static_cast<Worker*>(p);
    std::unique_lock<std::mutex> lock(w->mutex);
    for (;;) {
        w->cv.wait(lock, [w] { return w->job != nullptr; });
        ThreadFunction job = w->job;
        void* arg = w->arg;
        lock.unlock();
        job(arg);
        lock.lock();
        w->job = nullptr;
        w->cv.notify_all();
    }
}

static int start_worker(WorkerGroup& group)
{
    Worker* w = new Worker;
    ThreadHandle handle;
    if (thread_start(&handle, worker_main, w, true) != 0) {
        delete w;
        return -1;
    }
    group.workers[group.count++] = w;
    return 0;
}

int workers_start(WorkerGroup& group, ThreadFunction job, int* indexes, int n)
{
    while (group.count < n - 1)
        if (start_worker(group) != 0)
            return -1;
    for (int i = 1; i < n; i++) {
        Worker* w = group.workers[i - 1];
        indexes[i] = i;
        {
            std::lock_guard<std::mutex> lock(w->mutex);
            w->job = job;
            w->arg = &indexes[i];
        }
        w->cv.notify_all();
    }
    return 0;
}

void workers_wait(WorkerGroup& group, int n)
{
    for (int i = 1; i < n; i++) {
        Worker* w = group.workers[i - 1];
        std::unique_lock<std::mutex> lock(w->mutex);
        w->cv.wait(lock, [w] { return w->job == nullptr; });
    }
}
