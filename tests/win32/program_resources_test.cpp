// What Windows reads from kavri.exe without running it: a window program
// (no console), the icon group, the version information and the manifest.
// KAVRI_PROGRAM names another kavri.exe to check (the stripped release).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Checks the built program purely as a file: one test parses the PE headers from its raw bytes,
// the others ask the Windows resource and version functions. All of them work on the single path
// chosen here before any test runs. The icon and manifest tests map the file through LoadedAsData
// for their own duration and copy resources out with resource_text, while the version test fills a
// buffer that version_string then queries.
const std::wstring program_path = [] {
    wchar_t other[MAX_PATH];
    // The result is 0 when the variable is unset, and the needed size when the buffer is too
    // small. Both fall back to the built-in path, because the buffer then holds no usable text.
    const DWORD length = GetEnvironmentVariableW(L"KAVRI_PROGRAM", other, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(other, length) : std::wstring(KAVRI_PROGRAM_PATH);
}();
// Points into program_path, so it must stay below it: globals of one file are initialized in
// order.
const wchar_t* const program = program_path.c_str();

std::vector<char> file_bytes(const wchar_t* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct LoadedAsData {
    // Mapped as data, the program's entry point does not run and its imports are not loaded. The
    // handle serves for resource lookups, not as a base address for code.
    HMODULE module = LoadLibraryExW(program, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    LoadedAsData() = default;
    LoadedAsData(const LoadedAsData&) = delete;
    LoadedAsData& operator=(const LoadedAsData&) = delete;
    ~LoadedAsData() {
        if (module) FreeLibrary(module);
    }
};

// Gives a copy of the resource's bytes, or an empty string when there is none. The explicit size
// keeps zero bytes inside binary resources such as the icon group.
std::string resource_text(HMODULE module, LPCWSTR type, LPCWSTR name) {
    HRSRC found = FindResourceW(module, name, type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const auto* bytes = static_cast<const char*>(LockResource(loaded));
    return {bytes, SizeofResource(module, found)};
}

std::wstring version_string(const std::vector<unsigned char>& info, const wchar_t* name) {
    // The block name is language 0000 followed by code page 04b0, which is 1200 in decimal: the
    // same pair the version test expects under Translation.
    std::wstring query = std::wstring(L"\\StringFileInfo\\000004b0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info.data(), query.c_str(), &value, &length) || length == 0) return {};
    return static_cast<const wchar_t*>(value);
}

} // namespace

TEST(program_resources, is_a_window_program_for_64_bit_windows) {
    const auto bytes = file_bytes(program);
    // Also stops here when the file could not be opened, since file_bytes then returns nothing.
    ASSERT_GT(bytes.size(), 0x200u);
    std::uint32_t pe = 0;
    // The four bytes at 0x3c hold the offset of the PE signature.
    std::memcpy(&pe, bytes.data() + 0x3c, sizeof pe);
    ASSERT_EQ(std::string(bytes.data() + pe, 4), std::string("PE\0\0", 4));
    std::uint16_t machine = 0;
    std::memcpy(&machine, bytes.data() + pe + 4, sizeof machine);
    EXPECT_EQ(machine, IMAGE_FILE_MACHINE_AMD64);
    // The optional header follows the 4-byte signature and the 20-byte file header, hence 24.
    const auto* optional = reinterpret_cast<const IMAGE_OPTIONAL_HEADER64*>(bytes.data() + pe + 24);
    EXPECT_EQ(optional->Magic, IMAGE_NT_OPTIONAL_HDR64_MAGIC);
    EXPECT_EQ(optional->Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

TEST(program_resources, carries_the_icon_in_every_size) {
    LoadedAsData exe;
    ASSERT_NE(exe.module, nullptr);
    const std::string group = resource_text(exe.module, RT_GROUP_ICON, MAKEINTRESOURCEW(1));
    ASSERT_GE(group.size(), 6u);
    // The group starts with three 16-bit fields, the count being the third. Each entry takes 14
    // bytes, so six icons make 6 + 14 * 6 = 90 bytes.
    const auto count = static_cast<unsigned char>(group[4]);
    ASSERT_EQ(group.size(), 6u + 14u * count);
    std::vector<int> sizes;
    for (unsigned i = 0; i < count; ++i) {
        const auto* entry = reinterpret_cast<const unsigned char*>(group.data() + 6 + 14 * i);
        // The width is a single byte, which cannot hold 256, so 0 stands for it.
        sizes.push_back(entry[0] == 0 ? 256 : entry[0]);
        const auto bit_count = static_cast<unsigned>(entry[6] | (entry[7] << 8));
        EXPECT_EQ(bit_count, 32u) << sizes.back();
        // The last two bytes of an entry, low byte first, are the id of the RT_ICON resource with
        // the image itself.
        const auto id = static_cast<WORD>(entry[12] | (entry[13] << 8));
        const std::string image = resource_text(exe.module, RT_ICON, MAKEINTRESOURCEW(id));
        // A missing image comes back empty and fails here as well.
        EXPECT_EQ(image.substr(0, 4), "\x89PNG") << sizes.back();
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 256}));
}

TEST(program_resources, carries_the_version_information) {
    const DWORD size = GetFileVersionInfoSizeW(program, nullptr);
    ASSERT_GT(size, 0u);
    std::vector<unsigned char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(program, 0, size, info.data()));
    EXPECT_EQ(version_string(info, L"ProductName"), L"kavri");
    EXPECT_EQ(version_string(info, L"FileDescription"), L"kavri");
    EXPECT_EQ(version_string(info, L"ProductVersion"), L"0.1.0");
    EXPECT_EQ(version_string(info, L"FileVersion"), L"0.1.0");
    EXPECT_FALSE(version_string(info, L"CompanyName").empty());
    EXPECT_TRUE(version_string(info, L"LegalCopyright").starts_with(L"Copyright (C) "));

    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &value, &length));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    // 0.1.0.0: major 0 in the high word and minor 1 in the low one, then
    // patch and build 0.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00000001u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);

    // Four bytes are exactly one pair of language and code page.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    const auto* translation = static_cast<const WORD*>(value);
    EXPECT_EQ(translation[0], 0x0000); // language neutral
    EXPECT_EQ(translation[1], 1200);   // Unicode
}

TEST(program_resources, manifest_asks_for_common_controls_6_utf8_and_per_monitor_dpi) {
    LoadedAsData exe;
    ASSERT_NE(exe.module, nullptr);
    // Id 1 is where Windows looks for the manifest of an executable.
    const std::string manifest = resource_text(exe.module, RT_MANIFEST, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(manifest.empty());
    EXPECT_NE(manifest.find(R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")"), std::string::npos);
    // Starting at the closing bracket of the tag leaves the element's attributes, such as its
    // namespace, out of the comparison.
    EXPECT_NE(manifest.find(">UTF-8</activeCodePage>"), std::string::npos);
    EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos);
    EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos);
    EXPECT_NE(manifest.find(">true</longPathAware>"), std::string::npos);
}
