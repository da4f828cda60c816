-- Quillox backend schema. A deployment applies this file once to its database, whose `auth` schema
-- (auth.users, auth.uid()) and `storage` schema (storage.buckets, storage.objects,
-- storage.foldername()) the hosting service provides:
--   psql "$DATABASE_URL" -v ON_ERROR_STOP=1 -f backend/schema.sql
-- Every table has row-level security: a signed-in user reaches their own rows, the community posts
-- published to the world with their likes and comments, and the authors' profiles; the prompt
-- catalogue is readable by anyone.
--
-- Dates: the app sends ISO-8601 UTC text with "Z"; a text without an offset is read in the session's
-- time zone, which is UTC on the hosted service.

begin;

-- Profiles ------------------------------------------------------------------------------------------

create table if not exists public.profiles (
    id uuid primary key references auth.users (id) on delete cascade,
    full_name text,
    avatar_url text,
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now()
);

-- Every user has a profile from sign-up on: posts, comments and their embeds point at it, so a user's
-- first comment must not wait for the app to write one. The names come from the sign-in's metadata; the
-- app keeps them in step afterwards. Users made before this schema get theirs here.
create or replace function public.create_profile_for_new_user() returns trigger
    language plpgsql security definer
    set search_path = public, pg_temp
as $$
begin
    insert into public.profiles (id, full_name, avatar_url)
    values (new.id,
            coalesce(new.raw_user_meta_data ->> 'full_name', new.raw_user_meta_data ->> 'name'),
            coalesce(new.raw_user_meta_data ->> 'avatar_url', new.raw_user_meta_data ->> 'picture'))
    on conflict (id) do nothing;
    return new;
end;
$$;
revoke all on function public.create_profile_for_new_user() from public;
drop trigger if exists create_profile_for_new_user on auth.users;
create trigger create_profile_for_new_user after insert on auth.users
    for each row execute function public.create_profile_for_new_user();
insert into public.profiles (id, full_name, avatar_url)
select id,
       coalesce(raw_user_meta_data ->> 'full_name', raw_user_meta_data ->> 'name'),
       coalesce(raw_user_meta_data ->> 'avatar_url', raw_user_meta_data ->> 'picture')
  from auth.users
on conflict (id) do nothing;

-- Chat history --------------------------------------------------------------------------------------

-- `id` is the chat id the app chose; `title` is the chat's name.
create table if not exists public.chat_sessions (
    id text primary key,
    user_id uuid not null references auth.users (id) on delete cascade,
    title text not null default '',
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now(),
    last_message_at timestamptz not null default now(),
    is_favorite boolean not null default false,
    is_archived boolean not null default false,
    message_count integer not null default 0,
    total_tokens_used integer not null default 0,
    metadata jsonb not null default '{}'::jsonb
);
create index if not exists chat_sessions_user_last_message_idx
    on public.chat_sessions (user_id, last_message_at desc nulls last);

-- The columns from `timestamp` on exist only in the queued writer's message form.
create table if not exists public.chat_messages (
    id uuid primary key default gen_random_uuid(),
    session_id text not null references public.chat_sessions (id) on delete cascade,
    user_id uuid not null references auth.users (id) on delete cascade,
    role text not null,
    content text not null,
    model_id text,
    model_name text,
    model_provider text,
    system_prompt text,
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now(),
    prompt_tokens integer,
    completion_tokens integer,
    total_tokens integer,
    is_enhanced boolean not null default false,
    enhancement_config jsonb,
    metadata jsonb not null default '{}'::jsonb,
    error_message text,
    status text not null default 'completed',
    comparison_group_id text,
    is_comparison_response boolean not null default false,
    comparison_position integer,
    vote_result text,
    was_revealed boolean not null default false,
    "timestamp" timestamptz,
    is_mine boolean,
    is_loading boolean,
    has_error boolean,
    sender_name text,
    sender_avatar text,
    model_used text,
    finish_reason text,
    usage_data jsonb,
    tool_calls jsonb,
    tool_call_id text,
    content_type text,
    images jsonb,
    generated_images jsonb,
    has_attachments boolean,
    is_battle_mode boolean,
    is_side_by_side_mode boolean,
    battle_model_a_id text,
    battle_model_b_id text,
    battle_model_a_name text,
    battle_model_b_name text,
    battle_response_a text,
    battle_response_b text,
    battle_vote_result text,
    battle_winner_id text,
    is_battle_revealed boolean
);
create index if not exists chat_messages_session_created_idx
    on public.chat_messages (session_id, created_at desc nulls last);

-- `cloud_url`, `storage_type` and `is_available` are written by the queued writer only.
create table if not exists public.chat_attachments (
    id uuid primary key default gen_random_uuid(),
    message_id uuid not null references public.chat_messages (id) on delete cascade,
    user_id uuid not null references auth.users (id) on delete cascade,
    file_name text not null,
    file_type text not null,
    mime_type text not null,
    file_size bigint not null,
    storage_path text not null,
    storage_bucket text not null default 'chat-attachments',
    attachment_type text not null,
    source text not null,
    width integer,
    height integer,
    duration integer,
    thumbnail_path text,
    metadata jsonb not null default '{}'::jsonb,
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now(),
    upload_status text not null default 'pending',
    error_message text,
    cloud_url text,
    storage_type text,
    is_available boolean
);
create index if not exists chat_attachments_message_idx on public.chat_attachments (message_id);

create table if not exists public.user_session_state (
    user_id uuid primary key references auth.users (id) on delete cascade,
    active_chat_id text,
    updated_at timestamptz not null default now()
);

-- Every stored message counts towards its chat, so saves that overlap lose no count, and updates it, so a
-- chat continued later sorts by that time in the cloud's list as it does in the local one.
create or replace function public.bump_chat_session_on_message() returns trigger
    language plpgsql
    set search_path = public, pg_temp
as $$
begin
    update public.chat_sessions
       set message_count = message_count + 1,
           last_message_at = greatest(last_message_at, new.created_at),
           updated_at = greatest(updated_at, new.created_at)
     where id = new.session_id;
    return null;
end;
$$;

drop trigger if exists chat_messages_bump_session on public.chat_messages;
create trigger chat_messages_bump_session
    after insert on public.chat_messages
    for each row execute function public.bump_chat_session_on_message();

-- Prompt catalogue ----------------------------------------------------------------------------------

create table if not exists public.prompts (
    id bigint generated by default as identity primary key,
    act text not null,
    prompt text not null,
    for_devs boolean not null default false,
    -- Rows without a time come last in the catalogue.
    created_at timestamptz default now()
);
alter table public.prompts alter column created_at drop not null;

-- Community ----------------------------------------------------------------------------------------

-- The app's record keys are camel case, so those columns are quoted as spelled.
create table if not exists public.community_posts (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null references public.profiles (id) on delete cascade,
    highlight text,
    image text,
    "privacyLevel" text not null default 'private' check ("privacyLevel" in ('world', 'buddies', 'private')),
    "userPrompt" text,
    "aiResponse" text,
    "systemPrompt" text,
    "modelName" text,
    "modelId" text,
    mode text check (mode in ('ask', 'imagine', 'mix', 'write')),
    history jsonb,
    published boolean not null default false,
    ingredients jsonb,
    topics text[],
    hashtags text[],
    created_at timestamptz not null default now()
);
create index if not exists community_posts_user_idx on public.community_posts (user_id, created_at desc);
create index if not exists community_posts_feed_idx on public.community_posts (created_at desc)
    where published;

create table if not exists public.community_likes (
    id uuid primary key default gen_random_uuid(),
    post_id uuid not null references public.community_posts (id) on delete cascade,
    user_id uuid not null references auth.users (id) on delete cascade,
    created_at timestamptz not null default now(),
    unique (post_id, user_id)
);
create index if not exists community_likes_user_idx on public.community_likes (user_id);

-- `user_id` points at the profile, so a comment embeds its author's name and picture.
create table if not exists public.community_comments (
    id uuid primary key default gen_random_uuid(),
    post_id uuid not null,
    user_id uuid not null references public.profiles (id) on delete cascade,
    content text not null,
    reply_on uuid references public.community_comments (id) on delete set null,
    created_at timestamptz not null default now(),
    constraint community_comments_post_id_fkey
        foreign key (post_id) references public.community_posts (id) on delete cascade
);
create index if not exists community_comments_post_idx on public.community_comments (post_id);

create table if not exists public.community_comment_likes (
    id uuid primary key default gen_random_uuid(),
    comment_id uuid not null references public.community_comments (id) on delete cascade,
    user_id uuid not null references auth.users (id) on delete cascade,
    created_at timestamptz not null default now(),
    unique (comment_id, user_id)
);

create table if not exists public.community_reports (
    id uuid primary key default gen_random_uuid(),
    post_id uuid not null references public.community_posts (id) on delete cascade,
    user_id uuid not null references auth.users (id) on delete cascade,
    reason text not null,
    created_at timestamptz not null default now()
);

-- A user's blocked authors and hidden posts; the posts read policy leaves them out of that user's reads.
create table if not exists public.community_blocks (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null references auth.users (id) on delete cascade,
    blocked_user_id uuid not null references auth.users (id) on delete cascade,
    created_at timestamptz not null default now(),
    unique (user_id, blocked_user_id)
);

create table if not exists public.community_hidden_posts (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null references auth.users (id) on delete cascade,
    post_id uuid not null references public.community_posts (id) on delete cascade,
    created_at timestamptz not null default now(),
    unique (user_id, post_id)
);

-- Whether the caller may see the post by its privacy alone (blocks and hides aside): their own, or
-- published to the world. It reads past the posts policy, so hiding a post that is hidden already
-- still passes the check, and an unknown id and a private one are refused alike.
create or replace function public.community_post_shared(post uuid) returns boolean
    language sql stable security definer
    set search_path = public, pg_temp
as $$
    select exists (
        select 1 from public.community_posts p
         where p.id = post and (p.user_id = auth.uid() or (p.published and p."privacyLevel" = 'world'))
    )
$$;
revoke all on function public.community_post_shared(uuid) from public;
grant execute on function public.community_post_shared(uuid) to authenticated;

-- Row-level security --------------------------------------------------------------------------------

alter table public.profiles enable row level security;
alter table public.chat_sessions enable row level security;
alter table public.chat_messages enable row level security;
alter table public.chat_attachments enable row level security;
alter table public.user_session_state enable row level security;
alter table public.prompts enable row level security;
alter table public.community_posts enable row level security;
alter table public.community_likes enable row level security;
alter table public.community_comments enable row level security;
alter table public.community_comment_likes enable row level security;
alter table public.community_reports enable row level security;
alter table public.community_blocks enable row level security;
alter table public.community_hidden_posts enable row level security;

-- Every signed-in user reads the authors' names and pictures; only the owner writes a profile.
drop policy if exists profiles_own on public.profiles;
drop policy if exists profiles_read on public.profiles;
create policy profiles_read on public.profiles for select to authenticated using (true);
drop policy if exists profiles_write on public.profiles;
create policy profiles_write on public.profiles for all to authenticated
    using (id = auth.uid()) with check (id = auth.uid());

drop policy if exists chat_sessions_own on public.chat_sessions;
create policy chat_sessions_own on public.chat_sessions for all to authenticated
    using (user_id = auth.uid()) with check (user_id = auth.uid());

-- A message belongs to its author and may only be placed in one of the author's own chats.
drop policy if exists chat_messages_own on public.chat_messages;
create policy chat_messages_own on public.chat_messages for all to authenticated
    using (user_id = auth.uid())
    with check (
        user_id = auth.uid()
        and exists (select 1 from public.chat_sessions s where s.id = session_id and s.user_id = auth.uid())
    );

drop policy if exists chat_attachments_own on public.chat_attachments;
create policy chat_attachments_own on public.chat_attachments for all to authenticated
    using (user_id = auth.uid())
    with check (
        user_id = auth.uid()
        and exists (select 1 from public.chat_messages m where m.id = message_id and m.user_id = auth.uid())
    );

drop policy if exists user_session_state_own on public.user_session_state;
create policy user_session_state_own on public.user_session_state for all to authenticated
    using (user_id = auth.uid()) with check (user_id = auth.uid());

drop policy if exists prompts_read on public.prompts;
create policy prompts_read on public.prompts for select to anon, authenticated using (true);

-- A post reaches its owner, and others only once published to the world, unless they blocked its
-- author or hid it. The app has no buddy relation, so "buddies" posts stay with their owner too.
drop policy if exists community_posts_read on public.community_posts;
create policy community_posts_read on public.community_posts for select to authenticated
    using (
        user_id = auth.uid()
        or (published and "privacyLevel" = 'world'
            and not exists (select 1 from public.community_blocks b
                             where b.user_id = auth.uid() and b.blocked_user_id = community_posts.user_id)
            and not exists (select 1 from public.community_hidden_posts h
                             where h.user_id = auth.uid() and h.post_id = community_posts.id))
    );
drop policy if exists community_posts_write on public.community_posts;
create policy community_posts_write on public.community_posts for all to authenticated
    using (user_id = auth.uid()) with check (user_id = auth.uid());

-- Likes, comments and comment likes are seen where their post is, and made only on such posts.
drop policy if exists community_likes_read on public.community_likes;
create policy community_likes_read on public.community_likes for select to authenticated
    using (exists (select 1 from public.community_posts p where p.id = post_id));
drop policy if exists community_likes_write on public.community_likes;
drop policy if exists community_likes_insert on public.community_likes;
create policy community_likes_insert on public.community_likes for insert to authenticated
    with check (user_id = auth.uid() and exists (select 1 from public.community_posts p where p.id = post_id));
drop policy if exists community_likes_delete on public.community_likes;
create policy community_likes_delete on public.community_likes for delete to authenticated
    using (user_id = auth.uid());

drop policy if exists community_comments_read on public.community_comments;
create policy community_comments_read on public.community_comments for select to authenticated
    using (exists (select 1 from public.community_posts p where p.id = post_id));
drop policy if exists community_comments_insert on public.community_comments;
create policy community_comments_insert on public.community_comments for insert to authenticated
    with check (user_id = auth.uid() and exists (select 1 from public.community_posts p where p.id = post_id));
drop policy if exists community_comments_update on public.community_comments;
create policy community_comments_update on public.community_comments for update to authenticated
    using (user_id = auth.uid())
    with check (user_id = auth.uid() and exists (select 1 from public.community_posts p where p.id = post_id));
drop policy if exists community_comments_delete on public.community_comments;
create policy community_comments_delete on public.community_comments for delete to authenticated
    using (user_id = auth.uid());

drop policy if exists community_comment_likes_read on public.community_comment_likes;
create policy community_comment_likes_read on public.community_comment_likes for select to authenticated
    using (exists (select 1 from public.community_comments c where c.id = comment_id));
drop policy if exists community_comment_likes_insert on public.community_comment_likes;
create policy community_comment_likes_insert on public.community_comment_likes for insert to authenticated
    with check (user_id = auth.uid()
                and exists (select 1 from public.community_comments c where c.id = comment_id));
drop policy if exists community_comment_likes_delete on public.community_comment_likes;
create policy community_comment_likes_delete on public.community_comment_likes for delete to authenticated
    using (user_id = auth.uid());

-- Reports are filed, never read back through the API.
drop policy if exists community_reports_insert on public.community_reports;
create policy community_reports_insert on public.community_reports for insert to authenticated
    with check (user_id = auth.uid() and exists (select 1 from public.community_posts p where p.id = post_id));

-- A user blocks others, never themselves.
drop policy if exists community_blocks_own on public.community_blocks;
create policy community_blocks_own on public.community_blocks for all to authenticated
    using (user_id = auth.uid()) with check (user_id = auth.uid() and blocked_user_id <> auth.uid());
drop policy if exists community_hidden_posts_own on public.community_hidden_posts;
create policy community_hidden_posts_own on public.community_hidden_posts for all to authenticated
    using (user_id = auth.uid())
    with check (user_id = auth.uid() and public.community_post_shared(post_id));

grant usage on schema public to anon, authenticated;
grant select on public.prompts to anon, authenticated;
grant select, insert, update, delete on
    public.profiles, public.chat_sessions, public.chat_messages, public.chat_attachments,
    public.user_session_state, public.community_posts, public.community_comments
    to authenticated;
grant select, insert, delete on
    public.community_likes, public.community_comment_likes, public.community_blocks,
    public.community_hidden_posts
    to authenticated;
grant insert on public.community_reports to authenticated;

-- Storage -------------------------------------------------------------------------------------------

-- A chat's attachments and thumbnails are read with their owner's session only: a public bucket would
-- serve them to anyone holding the address, past every row rule. What other users are meant to see
-- (profile photos, the pictures of community posts) lives in the public bucket `public-pictures`.
insert into storage.buckets (id, name, public)
values ('chat-attachments', 'chat-attachments', false),
       ('chat-thumbnails', 'chat-thumbnails', false),
       ('public-pictures', 'public-pictures', true)
on conflict (id) do update set public = excluded.public;

-- Objects live under their owner's `<user id>/` folder, where only the owner reads and writes them.
drop policy if exists chat_objects_read on storage.objects;
create policy chat_objects_read on storage.objects for select to authenticated
    using (bucket_id in ('chat-attachments', 'chat-thumbnails', 'public-pictures')
           and (storage.foldername(name))[1] = auth.uid()::text);
drop policy if exists chat_objects_insert on storage.objects;
create policy chat_objects_insert on storage.objects for insert to authenticated
    with check (bucket_id in ('chat-attachments', 'chat-thumbnails', 'public-pictures')
                and (storage.foldername(name))[1] = auth.uid()::text);
drop policy if exists chat_objects_update on storage.objects;
create policy chat_objects_update on storage.objects for update to authenticated
    using (bucket_id in ('chat-attachments', 'chat-thumbnails', 'public-pictures')
           and (storage.foldername(name))[1] = auth.uid()::text)
    with check (bucket_id in ('chat-attachments', 'chat-thumbnails', 'public-pictures')
                and (storage.foldername(name))[1] = auth.uid()::text);
drop policy if exists chat_objects_delete on storage.objects;
create policy chat_objects_delete on storage.objects for delete to authenticated
    using (bucket_id in ('chat-attachments', 'chat-thumbnails', 'public-pictures')
           and (storage.foldername(name))[1] = auth.uid()::text);

-- Realtime ------------------------------------------------------------------------------------------

-- The app follows its chat sessions and messages through the change feed. The hosted service sends the
-- changes of the tables in the publication `supabase_realtime` only, and a DELETE passes the feed's
-- `user_id` filter only when the table's replica identity is full: by default its old row is the key.
do $$
begin
    if not exists (select 1 from pg_publication where pubname = 'supabase_realtime') then
        create publication supabase_realtime;
    end if;
end;
$$;
alter table public.chat_sessions replica identity full;
alter table public.chat_messages replica identity full;
do $$
declare
    followed text;
begin
    foreach followed in array array['chat_sessions', 'chat_messages'] loop
        if not exists (select 1 from pg_publication_tables
                       where pubname = 'supabase_realtime' and schemaname = 'public'
                             and tablename = followed) then
            execute format('alter publication supabase_realtime add table public.%I', followed);
        end if;
    end loop;
end;
$$;

commit;
