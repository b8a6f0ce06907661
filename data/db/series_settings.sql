-- Series controllers and the program box itself.
insert into dbversion (name) values ('2026-12-01');

insert into splash (key, title, caption) values
  (1, 'Veltrion_V4', 'Veltrion V4'),
  (2, 'PROGRAMECARD', 'Program box');

insert into controller (key, name, splash_key, caption) values
  (1, 'QJ520_V2.00719KT', 1, 'QJ520 V2'),
  (2, 'QJ630_V2.1', 2, 'Program box V2.1');

insert into software (key, controller_key, bootloader_version, version, released) values
  (101, 1, 'V4.00', 'QJ520-V4.00', '2025-02-10'),
  (102, 1, 'V4.10', 'QJ520-V4.10', '2025-09-15'),
  (103, 1, 'VR4.20', 'QJ520-VR4.20', '2026-07-01'),
  (201, 2, 'B1.00', 'QJ630-B1.00', '2025-05-05'),
  (202, 2, 'B1.02', 'QJ630-B1.02', '2026-04-18');
