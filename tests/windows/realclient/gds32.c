/* A database client for the Windows tests only, never shipped: gds32.dll as
 * a Wine builtin library whose exports are the classic client calls in the
 * Windows calling convention, each forwarding to the same call of the Linux
 * client libfbclient.so.2, which speaks the real wire protocol to a real
 * server. The Windows program under Wine thus meets a real client and a real
 * server through its own declarations of the calls.
 *
 * The client's header is not included: under winegcc it would declare the
 * Linux client's calls in the Windows convention. The Linux side is declared
 * here with plain C types, laid out as the client's header lays them out on
 * both sides (a status entry is pointer-sized, a handle four bytes; the
 * descriptor areas and the transaction vector are passed through as they
 * are). A library whose Linux client cannot be loaded fails to load. */

#include <dlfcn.h>
#include <stdarg.h>
#include <stdint.h>

#include <windef.h>
#include <winbase.h>

typedef intptr_t status_t;
typedef unsigned int handle_t;

#if defined(__i386__)
/* A Windows caller keeps the stack aligned to four bytes only. */
#define EXPORTED __attribute__((stdcall, force_align_arg_pointer))
#else
#define EXPORTED __attribute__((ms_abi))
#endif

static void* client;

#define CALL(name, ...)                                                                             \
    static status_t (*linux_##name)(__VA_ARGS__);

CALL(isc_attach_database, status_t*, short, const char*, handle_t*, short, const char*)
CALL(isc_detach_database, status_t*, handle_t*)
CALL(isc_database_info, status_t*, handle_t*, short, const char*, short, char*)
CALL(isc_start_multiple, status_t*, handle_t*, short, void*)
CALL(isc_commit_transaction, status_t*, handle_t*)
CALL(isc_rollback_transaction, status_t*, handle_t*)
CALL(isc_dsql_allocate_statement, status_t*, handle_t*, handle_t*)
CALL(isc_dsql_prepare, status_t*, handle_t*, handle_t*, unsigned short, const char*,
     unsigned short, void*)
CALL(isc_dsql_describe, status_t*, handle_t*, unsigned short, void*)
CALL(isc_dsql_describe_bind, status_t*, handle_t*, unsigned short, void*)
CALL(isc_dsql_execute, status_t*, handle_t*, handle_t*, unsigned short, const void*)
CALL(isc_dsql_fetch, status_t*, handle_t*, unsigned short, const void*)
CALL(isc_dsql_free_statement, status_t*, handle_t*, unsigned short)
CALL(isc_dsql_execute_immediate, status_t*, handle_t*, handle_t*, unsigned short, const char*,
     unsigned short, const void*)
CALL(fb_cancel_operation, status_t*, handle_t*, unsigned short)
static int (*linux_isc_interprete)(char*, status_t**);
static int (*linux_fb_interpret)(char*, unsigned int, const status_t**);

static int load(void)
{
    client = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!client)
        return 0;
#define FIND(name)                                                                                 \
    if (!(*(void**)&linux_##name = dlsym(client, #name)))                                          \
        return 0;
    FIND(isc_attach_database)
    FIND(isc_detach_database)
    FIND(isc_database_info)
    FIND(isc_start_multiple)
    FIND(isc_commit_transaction)
    FIND(isc_rollback_transaction)
    FIND(isc_dsql_allocate_statement)
    FIND(isc_dsql_prepare)
    FIND(isc_dsql_describe)
    FIND(isc_dsql_describe_bind)
    FIND(isc_dsql_execute)
    FIND(isc_dsql_fetch)
    FIND(isc_dsql_free_statement)
    FIND(isc_dsql_execute_immediate)
    FIND(fb_cancel_operation)
    FIND(isc_interprete)
    FIND(fb_interpret)
    return 1;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH)
        return load();
    return TRUE;
}

EXPORTED status_t forward_attach_database(status_t* status, short length, const char* name,
                                          handle_t* database, short dpbLength, const char* dpb)
{
    return linux_isc_attach_database(status, length, name, database, dpbLength, dpb);
}

EXPORTED status_t forward_detach_database(status_t* status, handle_t* database)
{
    return linux_isc_detach_database(status, database);
}

EXPORTED status_t forward_database_info(status_t* status, handle_t* database, short itemsLength,
                                        const char* items, short answerLength, char* answer)
{
    return linux_isc_database_info(status, database, itemsLength, items, answerLength, answer);
}

EXPORTED status_t forward_start_multiple(status_t* status, handle_t* transaction, short count,
                                         void* vector)
{
    return linux_isc_start_multiple(status, transaction, count, vector);
}

EXPORTED status_t forward_commit_transaction(status_t* status, handle_t* transaction)
{
    return linux_isc_commit_transaction(status, transaction);
}

EXPORTED status_t forward_rollback_transaction(status_t* status, handle_t* transaction)
{
    return linux_isc_rollback_transaction(status, transaction);
}

EXPORTED status_t forward_dsql_allocate_statement(status_t* status, handle_t* database,
                                                  handle_t* statement)
{
    return linux_isc_dsql_allocate_statement(status, database, statement);
}

EXPORTED status_t forward_dsql_prepare(status_t* status, handle_t* transaction,
                                       handle_t* statement, unsigned short length,
                                       const char* sql, unsigned short dialect, void* sqlda)
{
    return linux_isc_dsql_prepare(status, transaction, statement, length, sql, dialect, sqlda);
}

EXPORTED status_t forward_dsql_describe(status_t* status, handle_t* statement,
                                        unsigned short version, void* sqlda)
{
    return linux_isc_dsql_describe(status, statement, version, sqlda);
}

EXPORTED status_t forward_dsql_describe_bind(status_t* status, handle_t* statement,
                                             unsigned short version, void* sqlda)
{
    return linux_isc_dsql_describe_bind(status, statement, version, sqlda);
}

EXPORTED status_t forward_dsql_execute(status_t* status, handle_t* transaction,
                                       handle_t* statement, unsigned short version,
                                       const void* sqlda)
{
    return linux_isc_dsql_execute(status, transaction, statement, version, sqlda);
}

EXPORTED status_t forward_dsql_fetch(status_t* status, handle_t* statement,
                                     unsigned short version, const void* sqlda)
{
    return linux_isc_dsql_fetch(status, statement, version, sqlda);
}

EXPORTED status_t forward_dsql_free_statement(status_t* status, handle_t* statement,
                                              unsigned short option)
{
    return linux_isc_dsql_free_statement(status, statement, option);
}

EXPORTED status_t forward_dsql_execute_immediate(status_t* status, handle_t* database,
                                                 handle_t* transaction, unsigned short length,
                                                 const char* sql, unsigned short dialect,
                                                 const void* sqlda)
{
    return linux_isc_dsql_execute_immediate(status, database, transaction, length, sql, dialect,
                                            sqlda);
}

EXPORTED int forward_interprete(char* buffer, status_t** status)
{
    return linux_isc_interprete(buffer, status);
}

EXPORTED int forward_interpret(char* buffer, unsigned int size, const status_t** status)
{
    return linux_fb_interpret(buffer, size, status);
}

EXPORTED status_t forward_cancel_operation(status_t* status, handle_t* database,
                                           unsigned short option)
{
    return linux_fb_cancel_operation(status, database, option);
}
