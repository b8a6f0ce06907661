-- Tables of a settings database. The program reads splash, dbversion, controller and
-- software; the firmware images (software.bootloader) are filled in by the generator.
create table splash (
  key integer primary key,
  title text not null unique,      -- device type as the controller reports it
  caption text
);
create table dbversion (
  name text not null
);
create table controller (
  key integer primary key,
  name text not null,              -- hardware code as the controller reports it
  splash_key integer not null references splash(key),
  caption text
);
create table software (
  key integer primary key,         -- release order: the highest key is the newest
  controller_key integer not null references controller(key),
  bootloader_version text not null, -- version as the controller reports it
  version text not null,           -- image name; part of the image key
  bootloader blob,                 -- encrypted firmware image
  released text
);
