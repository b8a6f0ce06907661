-- Car speed controllers with settings profiles.
insert into dbversion (name) values ('2026-12-01');

insert into splash (key, title, caption) values
  (1, 'CAR_ESC', 'Car ESC');

insert into controller (key, name, splash_key, caption) values
  (1, 'QJ710SD_V1.2', 1, 'QJ710SD');

insert into software (key, controller_key, bootloader_version, version, released) values
  (101, 1, 'C1.00', 'QJ710SD-C1.00', '2024-09-09'),
  (102, 1, 'C1.05', 'QJ710SD-C1.05', '2025-01-15'),
  (103, 1, 'C1.08', 'QJ710SD-C1.08', '2025-05-21'),
  (104, 1, 'C1.90', 'QJ710SD-C1.90', '2025-08-30'),
  (105, 1, 'C2.01', 'QJ710SD-C2.01', '2025-11-03'),
  (106, 1, 'C2.05', 'QJ710SD-C2.05', '2026-06-22'),
  (107, 1, 'C2.06@', 'QJ710SD-C2.06F', '2026-11-28');
