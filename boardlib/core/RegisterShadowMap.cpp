#include "halvard/RegisterShadowMap.h"

namespace {

unsigned BucketOf(std::uint32_t key) {
    // The classic hash of an integer key: the key shifted right by four.
    return (key >> 4) % CRegisterShadowMap::kBucketCount;
}

} // namespace

void CRegisterShadowMap::SetAt(std::uint32_t key, std::uint32_t value) {
    unsigned bucket = BucketOf(key);
    for (Entry* e = buckets_[bucket]; e; e = e->next) {
        if (e->key == key) {
            e->value = value;
            return;
        }
    }
    if (!free_) {
        blocks_.push_back(std::make_unique<Entry[]>(kBlockSize));
        Entry* block = blocks_.back().get();
        for (unsigned i = 0; i < kBlockSize; ++i) {
            block[i].next = free_;
            free_ = &block[i];
        }
    }
    Entry* e = free_;
    free_ = e->next;
    e->key = key;
    e->value = value;
    e->next = buckets_[bucket];
    buckets_[bucket] = e;
    ++count_;
}

bool CRegisterShadowMap::Lookup(std::uint32_t key, std::uint32_t* value) const {
    for (const Entry* e = buckets_[BucketOf(key)]; e; e = e->next) {
        if (e->key == key) {
            if (value)
                *value = e->value;
            return true;
        }
    }
    return false;
}

void CRegisterShadowMap::RemoveAll() {
    for (Entry*& b : buckets_)
        b = nullptr;
    free_ = nullptr;
    blocks_.clear();
    count_ = 0;
}
