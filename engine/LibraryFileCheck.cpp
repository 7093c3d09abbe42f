/*
 * Reads an ELF file's header and program header table directly, and reports a library as not whole
 * when a loadable segment's bytes run past the end of the file. CutShortLibrariesIn applies that
 * test to every ".so" file under a bundle. A read failure, a file that is not ELF, or an
 * unreadable table yields true, which leaves the file to the loader.
 */
#include "engine/LibraryFileCheck.h"

namespace
{
constexpr juce::uint32 loadableSegment = 1; // PT_LOAD

// Little-endian integer of size bytes at offset; the caller must make sure offset + size lies
// within bytes. For example, the bytes 0x34 0x12 give 0x1234.
juce::uint64 ReadUnsigned (const juce::MemoryBlock& bytes, size_t offset, size_t size)
{
    juce::uint64 value = 0;

    // ELF little-endian: the least significant byte first.
    for (size_t i = size; i-- > 0;)
        value = (value << 8) | (juce::uint8) bytes[offset + i];

    return value;
}
} // namespace

bool LibraryFileCheck::IsWhole (const juce::File& library)
{
    juce::FileInputStream in (library);

    if (! in.openedOk())
        return true;

    const auto fileSize = (juce::uint64) in.getTotalLength();
    juce::MemoryBlock header;

    // e_ident: the magic number, 1 = 32-bit or 2 = 64-bit, 1 = little-endian (the only byte order read).
    if (in.readIntoMemoryBlock (header, 64) < 52 || header[0] != 0x7f || header[1] != 'E' || header[2] != 'L'
        || header[3] != 'F' || header[5] != 1 || (header[4] != 1 && header[4] != 2))
        return true;

    const bool wide = header[4] == 2;

    if (wide && header.getSize() < 64)
        return true;

    // These are e_phoff, e_phentsize and e_phnum: where the program header table starts, how long
    // one entry is, and how many entries there are.
    const auto tableOffset = wide ? ReadUnsigned (header, 32, 8) : ReadUnsigned (header, 28, 4);
    const auto entrySize = (size_t) (wide ? ReadUnsigned (header, 54, 2) : ReadUnsigned (header, 42, 2));
    const auto numEntries = (size_t) (wide ? ReadUnsigned (header, 56, 2) : ReadUnsigned (header, 44, 2));
    // The first 20 bytes (32-bit) or 40 bytes (64-bit) of an entry reach through p_filesz, the
    // last field read.
    const size_t entryBytesRead = wide ? 40 : 20;

    // A table the loader cannot read whole makes it refuse the library with an error.
    if (entrySize < entryBytesRead || tableOffset + (juce::uint64) entrySize * numEntries > fileSize)
        return true;

    for (size_t entry = 0; entry < numEntries; ++entry)
    {
        juce::MemoryBlock fields;

        if (! in.setPosition ((juce::int64) (tableOffset + (juce::uint64) entrySize * entry))
            || in.readIntoMemoryBlock (fields, (ssize_t) entryBytesRead) != entryBytesRead)
            return true;

        if (ReadUnsigned (fields, 0, 4) != loadableSegment)
            continue;

        const auto offset = wide ? ReadUnsigned (fields, 8, 8) : ReadUnsigned (fields, 4, 4);
        const auto bytesInFile = wide ? ReadUnsigned (fields, 32, 8) : ReadUnsigned (fields, 16, 4);

        // Ordered so that nothing wraps: offset is checked first, so fileSize - offset is never
        // negative. For example, offset 100 with 50 bytes in a 120-byte file gives 50 > 20, so the
        // library is not whole.
        if (offset > fileSize || bytesInFile > fileSize - offset)
            return false;
    }

    return true;
}

juce::Array<juce::File> LibraryFileCheck::CutShortLibrariesIn (const juce::File& bundle)
{
    juce::Array<juce::File> cutShort;

    if (! bundle.isDirectory())
        return cutShort;

    // The search is recursive and takes files only, so libraries in subfolders of the bundle are
    // checked too.
    for (const auto& entry : juce::RangedDirectoryIterator (bundle, true, "*.so", juce::File::findFiles))
        if (! IsWhole (entry.getFile()))
            cutShort.add (entry.getFile());

    return cutShort;
}
