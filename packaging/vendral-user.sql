/* Vendral: пользователь базы данных Koravel с наименьшими правами.

   Vendral читает таблицы WINDOW и REGISTRATOR; при замене ККМ он добавляет
   строку ККМ в REGISTRATOR, меняет привязку окна (WINDOW.REGISTRATORID) и
   добавляет строку окна в WINDOW, если окна в базе ещё нет. Перед записью
   он блокирует строку ККМ, которую привязывает, записывая в её столбец NAME
   то же значение: так две замены сразу не привяжут одну ККМ к двум окнам.
   Других прав ему не нужно: пользователь VENDRAL не может ни удалять
   строки, ни менять другие столбцы и таблицы.

   1. Создайте пользователя на сервере базы данных (от имени SYSDBA):
        gsec -user SYSDBA -password <пароль SYSDBA> -add VENDRAL -pw <пароль>
      (в Firebird 2.5 и новее можно и так: CREATE USER VENDRAL PASSWORD '<пароль>';)
   2. Выполните этот файл в базе Koravel от имени SYSDBA или владельца базы:
        isql -user SYSDBA -password <пароль SYSDBA> -i vendral-user.sql <сервер>:<путь к базе>
   3. Укажите пользователя в vendral.ini (или на странице настроек
      установщика): DbUser=VENDRAL, DbPassword=<пароль>. */

GRANT SELECT ON WINDOW TO VENDRAL;
GRANT SELECT ON REGISTRATOR TO VENDRAL;
GRANT INSERT ON REGISTRATOR TO VENDRAL;
GRANT INSERT ON WINDOW TO VENDRAL;
GRANT UPDATE (NAME) ON REGISTRATOR TO VENDRAL;
GRANT UPDATE (REGISTRATORID) ON WINDOW TO VENDRAL;
COMMIT;
