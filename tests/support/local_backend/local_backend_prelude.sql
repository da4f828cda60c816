-- What the hosting service provides before backend/schema.sql is applied, in the smallest form the
-- local backend double needs: the API roles, users with their sign-in state, and stored objects.

do $$
begin
    if not exists (select 1 from pg_roles where rolname = 'anon') then
        create role anon nologin noinherit;
    end if;
    if not exists (select 1 from pg_roles where rolname = 'authenticated') then
        create role authenticated nologin noinherit;
    end if;
    -- The double answers API requests over this role and switches to anon or authenticated per request.
    if not exists (select 1 from pg_roles where rolname = 'authenticator') then
        create role authenticator login noinherit;
    end if;
end;
$$;
grant anon, authenticated to authenticator;

create schema auth;

create table auth.users (
    id uuid primary key default gen_random_uuid(),
    email text not null unique,
    raw_user_meta_data jsonb not null default '{}'::jsonb,
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now(),
    last_sign_in_at timestamptz
);

-- One row per authorize request; the code is filled in when the user picks an account and cleared
-- of its use the first time it is exchanged.
create table auth.flow_state (
    id uuid primary key default gen_random_uuid(),
    code_challenge text not null,
    redirect_to text not null,
    user_id uuid references auth.users (id) on delete cascade,
    auth_code text unique,
    created_at timestamptz not null default now(),
    used_at timestamptz
);

create table auth.refresh_tokens (
    token text primary key,
    user_id uuid not null references auth.users (id) on delete cascade,
    session_id uuid not null,
    revoked boolean not null default false,
    created_at timestamptz not null default now()
);

create function auth.uid() returns uuid
    language sql stable
as $$
    select nullif(nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'sub', '')::uuid
$$;

create function auth.role() returns text
    language sql stable
as $$
    select nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'role'
$$;

create schema storage;

create table storage.buckets (
    id text primary key,
    name text not null unique,
    public boolean not null default false,
    created_at timestamptz not null default now()
);

create table storage.objects (
    id uuid primary key default gen_random_uuid(),
    bucket_id text not null references storage.buckets (id),
    name text not null,
    owner uuid default auth.uid(),
    content_type text not null default 'application/octet-stream',
    bytes bytea not null,
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now(),
    unique (bucket_id, name)
);
alter table storage.objects enable row level security;

-- The folders of an object name, outermost first: 'a/b/c.png' gives {a,b}.
create function storage.foldername(name text) returns text[]
    language sql immutable
as $$
    select (string_to_array(name, '/'))[1:greatest(cardinality(string_to_array(name, '/')) - 1, 0)]
$$;

grant usage on schema auth, storage to anon, authenticated;
grant select on storage.buckets to anon, authenticated;
grant select, insert, update, delete on storage.objects to authenticated;
-- As hosted, the anonymous role may ask for objects; with no policy of its own it is shown none.
grant select on storage.objects to anon;

insert into auth.users (id, email, raw_user_meta_data)
values ('a0a0a0a0-0000-4000-8000-00000000000a', 'ada@example.test',
        '{"full_name": "Ada Lovelace", "name": "Ada Lovelace"}'),
       ('b0b0b0b0-0000-4000-8000-00000000000b', 'ben@example.test',
        '{"full_name": "Ben Carter", "name": "Ben Carter"}');
