-- What the realtime double needs of the database: every row change of a table in `public` is kept in
-- realtime_double.changes and announced on the channel `realtime_double` with its id, once the
-- writing transaction commits. The double reads the change, takes it out of the table and sends it on.
-- Stands for the hosted service's replication stream; backend/schema.sql knows nothing of it.

create schema if not exists realtime_double;

create table if not exists realtime_double.changes (
    id bigserial primary key,
    payload jsonb not null
);

-- Runs as its owner, so writers of any role can record their changes without reaching the table.
create or replace function realtime_double.capture_change() returns trigger
    language plpgsql
    security definer
    set search_path = pg_catalog, pg_temp
as $$
declare
    change_id bigint;
begin
    insert into realtime_double.changes (payload)
    values (jsonb_build_object(
        'schema', tg_table_schema,
        'table', tg_table_name,
        'type', tg_op,
        'commit_timestamp', to_char(now() at time zone 'utc', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"'),
        'record', case when tg_op = 'DELETE' then null else to_jsonb(new) end,
        'old', case when tg_op = 'INSERT' then null else to_jsonb(old) end))
    returning id into change_id;
    perform pg_notify('realtime_double', change_id::text);
    return null;
end;
$$;

do $$
declare
    target record;
begin
    for target in select tablename from pg_tables where schemaname = 'public' loop
        execute format('drop trigger if exists realtime_double_capture on public.%I', target.tablename);
        execute format('create trigger realtime_double_capture after insert or update or delete on public.%I '
                       'for each row execute function realtime_double.capture_change()', target.tablename);
    end loop;
end;
$$;
