#pragma once

// The URID map these small LV2 hosts give the plug-in: each URI gets the next number the first time it
// is asked for. Any thread (instances may map from several at once).

#include <lv2/urid/urid.h>

#include <map>
#include <mutex>
#include <string>

namespace lv2host
{
inline LV2_URID MapUri (LV2_URID_Map_Handle, const char* uri)
{
    static std::mutex lock;
    static std::map<std::string, LV2_URID> urids;

    const std::lock_guard<std::mutex> held (lock);
    const auto found = urids.find (uri);

    if (found != urids.end())
        return found->second;

    const auto id = (LV2_URID) urids.size() + 1;
    urids.emplace (uri, id);
    return id;
}
} // namespace lv2host
