# A private ODBC environment in a folder of the build: driver and data-source
# lists, an empty user list and a settings folder, so that nothing run from the
# build reads or writes the machine's own lists or the user's settings.
find_file(MARIADB_ODBC_DRIVER libmaodbc.so PATHS /usr/lib/x86_64-linux-gnu/odbc /usr/lib/odbc /usr/lib64 PATH_SUFFIXES odbc REQUIRED)
find_file(SQLITE_ODBC_DRIVER libsqlite3odbc.so PATHS /usr/lib/x86_64-linux-gnu/odbc /usr/lib/odbc /usr/lib64 PATH_SUFFIXES odbc REQUIRED)
find_file(MDBTOOLS_ODBC_DRIVER libmdbodbc.so PATHS /usr/lib/x86_64-linux-gnu/odbc /usr/lib/odbc /usr/lib64 PATH_SUFFIXES odbc REQUIRED)
# The MariaDB driver as Debian's odbc-mariadb registers it (a bare library name,
# a name without "MySQL"), and once more under a "MySQL" name. A data source may
# still name the library by its path (MARIADB_ODBC_DRIVER), which then matches
# no registration, as on Debian.
set(MARIADB_DRIVER_NAME "MariaDB Unicode")
set(MARIADB_MYSQL_DRIVER_NAME "MySQL ODBC 3.1 Driver (MariaDB Connector)")

# varnel_odbc_environment(<folder> <first port> <data-source list template> <port variable> [<environment variable>])
# Writes <folder>/sys/odbcinst.ini, <folder>/sys/odbc.ini (the template, with
# @MARIADB_PORT@ and @MARIADB_DRIVER_NAME@ filled in), <folder>/user/odbc.ini and
# <folder>/xdg. The MariaDB port is the folder's own, one of ten thousand from
# <first port>, so that build folders can run their servers at once; the
# environment variable, when set at configure time, names another.
function(varnel_odbc_environment folder first_port data_sources port_variable)
    set(chosen_port "")
    if(ARGC GREATER 4)
        set(chosen_port "$ENV{${ARGV4}}")
    endif()
    if(NOT chosen_port STREQUAL "")
        if(NOT chosen_port MATCHES "^[0-9]+$" OR chosen_port LESS 1024 OR chosen_port GREATER 65535)
            message(FATAL_ERROR "${ARGV4}=${chosen_port} is not a port from 1024 to 65535")
        endif()
        set(MARIADB_PORT ${chosen_port})
    else()
        string(MD5 hash "${folder}")
        string(SUBSTRING "${hash}" 0 4 hex)
        math(EXPR MARIADB_PORT "${first_port} + 0x${hex} % 10000")
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/cmake/odbcinst.ini.in ${folder}/sys/odbcinst.ini @ONLY)
    configure_file(${data_sources} ${folder}/sys/odbc.ini @ONLY)
    file(WRITE ${folder}/user/odbc.ini "")
    file(MAKE_DIRECTORY ${folder}/xdg)
    set(${port_variable} ${MARIADB_PORT} PARENT_SCOPE)
endfunction()
