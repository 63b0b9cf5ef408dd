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

#include <ibase.h>
#include <windows.h>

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
    return status[1] == isc_network_error ? kUnreachable : "invalid database handle";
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
    isc_attach_database(ISC_STATUS* status, short length, const ISC_SCHAR* name, isc_db_handle*,
                        short dpbLength, const ISC_SCHAR* dpb)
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

REFUSED(isc_detach_database, isc_db_handle*)
REFUSED(isc_database_info, isc_db_handle*, short, const ISC_SCHAR*, short, ISC_SCHAR*)
REFUSED(isc_start_multiple, isc_tr_handle*, short, void*)
REFUSED(isc_commit_transaction, isc_tr_handle*)
REFUSED(isc_rollback_transaction, isc_tr_handle*)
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
