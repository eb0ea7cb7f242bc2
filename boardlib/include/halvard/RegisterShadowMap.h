#pragma once
// The last value written to each GEM register offset: a small chained hash
// map with a fixed number of buckets whose entries come from blocks of ten,
// as the library has always kept it. Nothing in the library reads it back;
// hosts and tests may.
#include <cstdint>
#include <memory>
#include <vector>

#include "halvard/HalvardApi.h"

class HALVARD_API CRegisterShadowMap {
public:
    static constexpr unsigned kBucketCount = 17;
    static constexpr unsigned kBlockSize = 10;

    CRegisterShadowMap() = default;
    ~CRegisterShadowMap() = default;
    CRegisterShadowMap(const CRegisterShadowMap&) = delete;
    CRegisterShadowMap& operator=(const CRegisterShadowMap&) = delete;

    // Replaces an earlier value for the same key.
    void SetAt(std::uint32_t key, std::uint32_t value);
    bool Lookup(std::uint32_t key, std::uint32_t* value) const;
    void RemoveAll();
    unsigned GetCount() const { return count_; }

private:
    struct Entry {
        Entry* next;
        std::uint32_t key;
        std::uint32_t value;
    };
    Entry* buckets_[kBucketCount] = {};
    Entry* free_ = nullptr;
    std::vector<std::unique_ptr<Entry[]>> blocks_;
    unsigned count_ = 0;
};
