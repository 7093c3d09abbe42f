// What an LV2 host reads about a build before running it, read through lilv as hosts read it: the
// plug-in's name, class, maker and version, and the presets it offers.
//
// usage: olvarin_lv2_description LV2_FOLDER BUILD VERSION
//   LV2_FOLDER holds the built bundles; BUILD is Olvarin7391, Olvarin7391Kesta or Olvarin7391Vorn;
//   VERSION is the version the build was made with. LV2's own vocabulary bundles are read from the
//   system's LV2 folders, as hosts find them (lilv names a class it does not know lv2:Plugin).
// Exit status 0 when every check passed; each failed check is printed.

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/presets/presets.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{
constexpr const char* doap = "http://usefulinc.com/ns/doap#";
constexpr const char* rdfs = "http://www.w3.org/2000/01/rdf-schema#";

struct Build
{
    const char* product;
    const char* name;
    const char* pluginClass;  // what hosts sort the plug-in under
};

const Build builds[] = {
    { "Olvarin7391", "Olvarin 7391", LV2_CORE__InstrumentPlugin },
    { "Olvarin7391Kesta", "Olvarin 7391 Kesta", LV2_CORE__Plugin },
    { "Olvarin7391Vorn", "Olvarin 7391 Vorn", LV2_CORE_PREFIX "MIDIPlugin" },
};

int failures = 0;

void Check (bool condition, const std::string& what)
{
    if (! condition)
    {
        std::printf ("FAILED: %s\n", what.c_str());
        ++failures;
    }
}

std::string Text (const LilvNode* node)
{
    return node != nullptr ? lilv_node_as_string (node) : "(none)";
}

// A node lilv hands over as the caller's own.
using OwnedNode = std::unique_ptr<LilvNode, decltype (&lilv_node_free)>;
OwnedNode Own (LilvNode* node) { return OwnedNode (node, &lilv_node_free); }

void CheckDescription (LilvWorld* world, const LilvPlugin* plugin, const Build& build, const std::string& version)
{
    Check (Text (Own (lilv_plugin_get_name (plugin)).get()) == build.name,
           "name is " + Text (Own (lilv_plugin_get_name (plugin)).get()) + ", not " + build.name);

    const LilvNode* pluginClass = lilv_plugin_class_get_uri (lilv_plugin_get_class (plugin));
    Check (Text (pluginClass) == build.pluginClass,
           "class is " + Text (pluginClass) + ", not " + build.pluginClass
               + " (a host lists the plug-in under that class)");

    // The maker as plug-in managers show it. An e-mail address, where one is given, is a mailto: address;
    // a relative one would name the description file itself.
    Check (Text (Own (lilv_plugin_get_author_name (plugin)).get()) == "Quorvane", "author is not Quorvane");
    Check (Text (Own (lilv_plugin_get_author_homepage (plugin)).get()) == "https://quorvane.org",
           "author's homepage is not https://quorvane.org");
    const auto email = Own (lilv_plugin_get_author_email (plugin));
    Check (email == nullptr || Text (email.get()).rfind ("mailto:", 0) == 0,
           "author's e-mail address is " + Text (email.get()));

    // The version the build was made with, as the release's revision.
    auto releaseProperty = Own (lilv_new_uri (world, (std::string (doap) + "release").c_str()));
    auto revisionProperty = Own (lilv_new_uri (world, (std::string (doap) + "revision").c_str()));
    auto release = Own (lilv_world_get (world, lilv_plugin_get_uri (plugin), releaseProperty.get(), nullptr));
    auto revision = Own (release != nullptr ? lilv_world_get (world, release.get(), revisionProperty.get(), nullptr) : nullptr);
    Check (Text (revision.get()) == version, "release " + Text (revision.get()) + ", not " + version);

    // Every preset a host lists has a name to list it by.
    auto presetClass = Own (lilv_new_uri (world, LV2_PRESETS__Preset));
    auto labelProperty = Own (lilv_new_uri (world, (std::string (rdfs) + "label").c_str()));
    LilvNodes* presets = lilv_plugin_get_related (plugin, presetClass.get());

    LILV_FOREACH (nodes, i, presets)
    {
        const LilvNode* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (world, preset);
        auto label = Own (lilv_world_get (world, preset, labelProperty.get(), nullptr));
        Check (label != nullptr && ! Text (label.get()).empty(), "preset " + Text (preset) + " has no name");
    }

    lilv_nodes_free (presets);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: %s LV2_FOLDER BUILD VERSION\n", argv[0]);
        return 2;
    }

    const Build* build = nullptr;
    for (const auto& b : builds)
        if (std::strcmp (b.product, argv[2]) == 0)
            build = &b;

    if (build == nullptr)
    {
        std::fprintf (stderr, "unknown build %s\n", argv[2]);
        return 2;
    }

    // The built bundles first, then where the system keeps LV2's own vocabulary bundles.
    const std::unique_ptr<char, decltype (&std::free)> folder (realpath (argv[1], nullptr), &std::free);
    const std::string path = std::string (folder != nullptr ? folder.get() : argv[1])
                             + ":/usr/lib/lv2:/usr/local/lib/lv2:/usr/lib/x86_64-linux-gnu/lv2";
    setenv ("LV2_PATH", path.c_str(), 1);

    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world);

    std::string uri = std::string ("https://quorvane.org/plugins/") + build->product;
    for (auto& c : uri)
        c = (char) std::tolower ((unsigned char) c);

    auto uriNode = Own (lilv_new_uri (world, uri.c_str()));
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode.get());

    if (plugin == nullptr)
    {
        std::printf ("FAILED: no plug-in %s in %s\n", uri.c_str(), argv[1]);
        uriNode.reset();
        lilv_world_free (world);
        return 1;
    }

    CheckDescription (world, plugin, *build, argv[3]);
    uriNode.reset();
    lilv_world_free (world);

    if (failures == 0)
        std::printf ("%s (%s): what hosts read about it is right\n", build->name, uri.c_str());

    return failures == 0 ? 0 : 1;
}
