// A stand-in for an InterBase-era gds32.dll, built for the tests only: the
// classic calls of the client API under their exported names, and nothing of
// a later client (no fb_get_master_interface, no fb_interpret, no
// fb_cancel_operation). Every attach fails as a client fails that cannot
// reach the server; each other call fails as one on a handle never opened.
// Every call is appended to gds32-standin.log beside the library, with the
// database name and parameter block an attach was given.
//
// Built with GDS_STANDIN_LATER_CLIENT it is a later client instead: the same
// calls, and fb_interpret and fb_cancel_operation besides.
//
// With GDS_STANDIN_VERSION set in the process's environment it answers as a
// server of one family would, up to the first transaction: the attach, the
// detach, commit and rollback succeed; the database information gives
// dialect 3 and that text as the server's version (with "none", the call
// fails); a transaction's parameter block is read item by item as
// GDS_STANDIN_READS names it (interbase6, interbase7.5, interbase2017,
// firebird1.5, firebird2) and refused as that server refuses it. Each block
// is logged as "isc_start_multiple" and its bytes in hexadecimal.

#include "HexText.h"

#include <ibase.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

HMODULE self = nullptr;

const char kUnreachable[] = "Unable to complete network request to host \"srv\"";

void log(const std::string& line)
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(self, path, MAX_PATH);
    std::wstring file(path);
    file = file.substr(0, file.find_last_of(L'\\') + 1) + L"gds32-standin.log";
    if (FILE* out = _wfopen(file.c_str(), L"ab")) {
        std::fputs((line + "\n").c_str(), out);
        std::fclose(out);
    }
}

ISC_STATUS fail(ISC_STATUS* status, ISC_STATUS code)
{
    status[0] = isc_arg_gds;
    status[1] = code;
    status[2] = isc_arg_end;
    return code;
}

// The one message a status vector's first error gives, or none.
const char* message(const ISC_STATUS* status)
{
    if (!status || status[0] != isc_arg_gds || status[1] == 0)
        return nullptr;
    switch (status[1]) {
    case isc_network_error:
        return kUnreachable;
    case isc_bad_tpb_form:
        return "invalid format for transaction parameter block";
    case isc_bad_tpb_content:
        return "invalid parameter in transaction parameter block";
    default:
        return "invalid database handle";
    }
}

std::string environment(const char* name)
{
    char value[256] = {};
    const DWORD length = ::GetEnvironmentVariableA(name, value, sizeof value);
    return length < sizeof value ? std::string(value, length) : std::string();
}

// Whether the stand-in answers as a server (GDS_STANDIN_VERSION set).
bool answering()
{
    return !environment("GDS_STANDIN_VERSION").empty();
}

ISC_STATUS succeed(ISC_STATUS* status)
{
    status[0] = isc_arg_gds;
    status[1] = 0;
    status[2] = isc_arg_end;
    return 0;
}

// A transaction parameter block read as the server of GDS_STANDIN_READS
// reads it: 0 when it is accepted, else the error it is refused with.
ISC_STATUS readBlock(const std::string& block)
{
    const std::string reads = environment("GDS_STANDIN_READS");
    const bool interBase75 = reads == "interbase7.5" || reads == "interbase2017";
    const int last = reads == "interbase2017" ? 23 : interBase75 || reads == "firebird2" ? 21 : 20;
    if (block.empty() || block[0] != isc_tpb_version3)
        return isc_bad_tpb_form;
    for (std::size_t at = 1; at < block.size();) {
        const int item = static_cast<unsigned char>(block[at++]);
        if (item < 1 || item > last || item == isc_tpb_version3)
            return isc_bad_tpb_form;
        const bool valued = (item == 21 && !interBase75) || item == 23;
        if (item == isc_tpb_lock_read || item == isc_tpb_lock_write || valued) {
            if (at >= block.size())
                return isc_bad_tpb_form;
            const std::size_t size = static_cast<unsigned char>(block[at++]);
            if (at + size > block.size())
                return isc_bad_tpb_form;
            // There are no tables here: every table named is unknown.
            if (!valued)
                return isc_bad_tpb_content;
            at += size;
        }
    }
    return 0;
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        self = instance;
    return TRUE;
}

__declspec(dllexport) ISC_STATUS ISC_EXPORT
    isc_attach_database(ISC_STATUS* status, short length, const ISC_SCHAR* name,
                        isc_db_handle* handle, short dpbLength, const ISC_SCHAR* dpb)
{
    const std::string database =
        length ? std::string(name, static_cast<std::size_t>(length)) : std::string(name);
    // The parameter block's character set item, for the log: the rest holds
    // the password.
    std::string charSet;
    for (short i = 1; i + 1 < dpbLength;) {
        const auto tag = static_cast<unsigned char>(dpb[i]);
        const auto size = static_cast<unsigned char>(dpb[i + 1]);
        if (tag == isc_dpb_lc_ctype)
            charSet.assign(dpb + i + 2, size);
        i = static_cast<short>(i + 2 + size);
    }
    log("isc_attach_database " + database + " lc_ctype=" + charSet);
    if (answering()) {
        *handle = isc_db_handle(1); // a pointer in some headers, a number in others
        return succeed(status);
    }
    status[0] = isc_arg_gds;
    status[1] = isc_network_error;
    status[2] = isc_arg_string;
    status[3] = reinterpret_cast<ISC_STATUS>("srv");
    status[4] = isc_arg_end;
    return status[1];
}

__declspec(dllexport) ISC_LONG ISC_EXPORT isc_interprete(ISC_SCHAR* buffer, ISC_STATUS** status)
{
    log("isc_interprete");
    const char* text = message(status ? *status : nullptr);
    if (!text)
        return 0;
    std::strcpy(buffer, text);
    **status = isc_arg_end; // one message: the next call finds none
    return static_cast<ISC_LONG>(std::strlen(text));
}

#ifdef GDS_STANDIN_LATER_CLIENT
__declspec(dllexport) ISC_LONG ISC_EXPORT
    fb_interpret(ISC_SCHAR* buffer, unsigned int size, const ISC_STATUS** status)
{
    log("fb_interpret " + std::to_string(size));
    const char* text = message(status ? *status : nullptr);
    if (!text || size == 0)
        return 0;
    std::snprintf(buffer, size, "%s", text);
    *status += 2; // past the error code: one message, the next call finds none
    while (**status != isc_arg_end)
        *status += 2;
    return static_cast<ISC_LONG>(std::strlen(buffer));
}

__declspec(dllexport) ISC_STATUS ISC_EXPORT
    fb_cancel_operation(ISC_STATUS* status, isc_db_handle*, ISC_USHORT option)
{
    log("fb_cancel_operation " + std::to_string(option));
    return fail(status, isc_bad_db_handle);
}
#endif

#define REFUSED(call, ...)                                                                         \
    __declspec(dllexport) ISC_STATUS ISC_EXPORT call(ISC_STATUS* status, __VA_ARGS__)              \
    {                                                                                              \
        log(#call);                                                                                \
        return fail(status, isc_bad_db_handle);                                                    \
    }

// A call that ends a handle: it succeeds where the stand-in answers.
#define ENDS(call, handleType)                                                                     \
    __declspec(dllexport) ISC_STATUS ISC_EXPORT call(ISC_STATUS* status, handleType* handle)       \
    {                                                                                              \
        log(#call);                                                                                \
        if (!answering())                                                                          \
            return fail(status, isc_bad_db_handle);                                                \
        *handle = 0;                                                                               \
        return succeed(status);                                                                    \
    }

ENDS(isc_detach_database, isc_db_handle)
ENDS(isc_commit_transaction, isc_tr_handle)
ENDS(isc_rollback_transaction, isc_tr_handle)

__declspec(dllexport) ISC_STATUS ISC_EXPORT
    isc_database_info(ISC_STATUS* status, isc_db_handle*, short, const ISC_SCHAR*, short length,
                      ISC_SCHAR* answer)
{
    log("isc_database_info");
    const std::string version = environment("GDS_STANDIN_VERSION");
    if (version.empty() || version == "none")
        return fail(status, isc_bad_db_handle);
    // The dialect, then the version: a count of texts, and the server's.
    std::string items{static_cast<char>(isc_info_db_sql_dialect), 1, 0, 3};
    const std::size_t size = version.size() + 2;
    items += static_cast<char>(isc_info_version);
    items += static_cast<char>(size & 0xff);
    items += static_cast<char>(size >> 8);
    items += static_cast<char>(1);
    items += static_cast<char>(version.size());
    items += version;
    items += static_cast<char>(isc_info_end);
    std::memcpy(answer, items.data(), std::min<std::size_t>(items.size(), length));
    return succeed(status);
}

__declspec(dllexport) ISC_STATUS ISC_EXPORT
    isc_start_multiple(ISC_STATUS* status, isc_tr_handle* handle, short, void* vector)
{
    // One database: its handle, the block's length and the block.
    struct Teb
    {
        isc_db_handle* database;
        long length;
        const char* block;
    };
    const auto* teb = static_cast<const Teb*>(vector);
    const std::string block =
        teb->block ? std::string(teb->block, static_cast<std::size_t>(teb->length)) : std::string();
    log("isc_start_multiple " + hexText(block));
    if (!answering())
        return fail(status, isc_bad_db_handle);
    const ISC_STATUS refused = readBlock(block);
    if (refused == isc_bad_tpb_content) {
        // As InterBase names the table it could not find: none.
        status[0] = isc_arg_gds;
        status[1] = isc_bad_tpb_content;
        status[2] = isc_arg_gds;
        status[3] = isc_relnotdef;
        status[4] = isc_arg_string;
        status[5] = reinterpret_cast<ISC_STATUS>("");
        status[6] = isc_arg_end;
        return refused;
    }
    if (refused)
        return fail(status, refused);
    *handle = isc_tr_handle(1);
    return succeed(status);
}
REFUSED(isc_dsql_allocate_statement, isc_db_handle*, isc_stmt_handle*)
REFUSED(isc_dsql_prepare, isc_tr_handle*, isc_stmt_handle*, unsigned short, const ISC_SCHAR*,
        unsigned short, XSQLDA*)
REFUSED(isc_dsql_describe, isc_stmt_handle*, unsigned short, XSQLDA*)
REFUSED(isc_dsql_describe_bind, isc_stmt_handle*, unsigned short, XSQLDA*)
REFUSED(isc_dsql_execute, isc_tr_handle*, isc_stmt_handle*, unsigned short, const XSQLDA*)
REFUSED(isc_dsql_fetch, isc_stmt_handle*, unsigned short, const XSQLDA*)
REFUSED(isc_dsql_free_statement, isc_stmt_handle*, unsigned short)
REFUSED(isc_dsql_execute_immediate, isc_db_handle*, isc_tr_handle*, unsigned short,
        const ISC_SCHAR*, unsigned short, const XSQLDA*)

} // extern "C"
