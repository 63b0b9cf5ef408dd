// A client library of the era before fb_cancel_operation, for the tests
// only: the classic calls the database layer requires, each passed on to the
// real client (libfbclient.so.2) as it is, and nothing that cuts a call
// from another thread. A call that waits on a server that stopped answering
// then waits until the server or the line ends it, as with such a client on
// a counter PC.

#include <ibase.h>

#include <dlfcn.h>

namespace {

// The real client's entry point of this name, of this call's type.
template <typename Call> Call real(const char* name)
{
    static void* const client = ::dlopen("libfbclient.so.2", RTLD_NOW | RTLD_LOCAL);
    return client ? reinterpret_cast<Call>(::dlsym(client, name)) : nullptr;
}

} // namespace

#define PASS_ON(name, ...)                                                                         \
    static const auto call = real<decltype(&::name)>(#name);                                       \
    return call(__VA_ARGS__)

extern "C" {

ISC_STATUS ISC_EXPORT isc_attach_database(ISC_STATUS* s, short length, const ISC_SCHAR* name,
                                          isc_db_handle* db, short dpbLength, const ISC_SCHAR* dpb)
{
    PASS_ON(isc_attach_database, s, length, name, db, dpbLength, dpb);
}

ISC_STATUS ISC_EXPORT isc_detach_database(ISC_STATUS* s, isc_db_handle* db)
{
    PASS_ON(isc_detach_database, s, db);
}

ISC_STATUS ISC_EXPORT isc_database_info(ISC_STATUS* s, isc_db_handle* db, short length,
                                        const ISC_SCHAR* items, short bufferLength,
                                        ISC_SCHAR* buffer)
{
    PASS_ON(isc_database_info, s, db, length, items, bufferLength, buffer);
}

ISC_STATUS ISC_EXPORT isc_start_multiple(ISC_STATUS* s, isc_tr_handle* tr, short count,
                                         void* vector)
{
    PASS_ON(isc_start_multiple, s, tr, count, vector);
}

ISC_STATUS ISC_EXPORT isc_commit_transaction(ISC_STATUS* s, isc_tr_handle* tr)
{
    PASS_ON(isc_commit_transaction, s, tr);
}

ISC_STATUS ISC_EXPORT isc_rollback_transaction(ISC_STATUS* s, isc_tr_handle* tr)
{
    PASS_ON(isc_rollback_transaction, s, tr);
}

ISC_STATUS ISC_EXPORT isc_dsql_allocate_statement(ISC_STATUS* s, isc_db_handle* db,
                                                  isc_stmt_handle* stmt)
{
    PASS_ON(isc_dsql_allocate_statement, s, db, stmt);
}

ISC_STATUS ISC_EXPORT isc_dsql_prepare(ISC_STATUS* s, isc_tr_handle* tr, isc_stmt_handle* stmt,
                                       unsigned short length, const ISC_SCHAR* text,
                                       unsigned short dialect, XSQLDA* area)
{
    PASS_ON(isc_dsql_prepare, s, tr, stmt, length, text, dialect, area);
}

ISC_STATUS ISC_EXPORT isc_dsql_describe(ISC_STATUS* s, isc_stmt_handle* stmt,
                                        unsigned short version, XSQLDA* area)
{
    PASS_ON(isc_dsql_describe, s, stmt, version, area);
}

ISC_STATUS ISC_EXPORT isc_dsql_describe_bind(ISC_STATUS* s, isc_stmt_handle* stmt,
                                             unsigned short version, XSQLDA* area)
{
    PASS_ON(isc_dsql_describe_bind, s, stmt, version, area);
}

ISC_STATUS ISC_EXPORT isc_dsql_execute(ISC_STATUS* s, isc_tr_handle* tr, isc_stmt_handle* stmt,
                                       unsigned short version, const XSQLDA* area)
{
    PASS_ON(isc_dsql_execute, s, tr, stmt, version, area);
}

ISC_STATUS ISC_EXPORT isc_dsql_fetch(ISC_STATUS* s, isc_stmt_handle* stmt, unsigned short version,
                                     const XSQLDA* area)
{
    PASS_ON(isc_dsql_fetch, s, stmt, version, area);
}

ISC_STATUS ISC_EXPORT isc_dsql_free_statement(ISC_STATUS* s, isc_stmt_handle* stmt,
                                              unsigned short option)
{
    PASS_ON(isc_dsql_free_statement, s, stmt, option);
}

ISC_STATUS ISC_EXPORT isc_dsql_execute_immediate(ISC_STATUS* s, isc_db_handle* db,
                                                 isc_tr_handle* tr, unsigned short length,
                                                 const ISC_SCHAR* text, unsigned short dialect,
                                                 const XSQLDA* area)
{
    PASS_ON(isc_dsql_execute_immediate, s, db, tr, length, text, dialect, area);
}

ISC_LONG ISC_EXPORT fb_interpret(ISC_SCHAR* buffer, unsigned int length, const ISC_STATUS** s)
{
    PASS_ON(fb_interpret, buffer, length, s);
}

} // extern "C"
