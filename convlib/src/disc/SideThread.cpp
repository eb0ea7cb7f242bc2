#include "SideThread.h"

#include <sched.h>

namespace sevrin::disc {

CSideThread::CSideThread(std::function<void()> work) : work_(std::move(work)) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return;
    hasCallersSet_ = pthread_getaffinity_np(pthread_self(), sizeof callersSet_, &callersSet_) == 0;
    const int here = sched_getcpu();
    if (hasCallersSet_ && here >= 0 && CPU_COUNT(&callersSet_) > 1) {
        cpu_set_t elsewhere = callersSet_;
        CPU_CLR(here, &elsewhere);
        pthread_attr_setaffinity_np(&attributes, sizeof elsewhere, &elsewhere);
    }
    started_ = pthread_create(&thread_, &attributes, Run, this) == 0;
    pthread_attr_destroy(&attributes);
}

bool CSideThread::OtherProcessorAllowed() {
    cpu_set_t allowed;
    return pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed) == 0 &&
           CPU_COUNT(&allowed) > 1;
}

CSideThread::~CSideThread() {
    Join();
}

void CSideThread::Join() {
    if (started_ && !joined_)
        pthread_join(thread_, nullptr);
    joined_ = true;
}

void* CSideThread::Run(void* self) {
    auto& side = *static_cast<CSideThread*>(self);
    // Started elsewhere, it may go wherever the caller may.
    if (side.hasCallersSet_)
        pthread_setaffinity_np(pthread_self(), sizeof side.callersSet_, &side.callersSet_);
    side.work_();
    return nullptr;
}

} // namespace sevrin::disc
