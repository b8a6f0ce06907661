-- Airplane speed controllers: glider, PID variant and the generic airplane controller.
insert into dbversion (name) values ('2026-12-01');

insert into splash (key, title, caption) values
  (1, 'AIRPLANE', 'Glider ESC'),
  (2, 'AIRPLANE_PID', 'Glider ESC with governor'),
  (3, 'AIRPLANE_ESC', 'Airplane ESC');

insert into controller (key, name, splash_key, caption) values
  (1, 'QJ560_V1.00719KT', 1, 'QXM-DV130A'),
  (2, 'QJ540V1_120719KT', 2, 'QXM-DV100A'),
  (3, 'QXM-DV80A00719KT', 3, 'QXM-DV80A');

insert into software (key, controller_key, bootloader_version, version, released) values
  (101, 1, 'G1.00', 'QJ560-G1.00', '2025-03-02'),
  (102, 1, 'G1.10', 'QJ560-G1.10', '2025-07-14'),
  (103, 1, 'G1.20', 'QJ560-G1.20', '2026-01-20'),
  (104, 1, 'G1.30', 'QJ560-G1.30', '2026-10-05'),
  (105, 1, 'G1.31$', 'QJ560-G1.31T', '2026-11-12'),
  (201, 2, 'P2.00', 'QJ540-P2.00', '2025-04-11'),
  (202, 2, 'P2.05', 'QJ540-P2.05', '2025-12-08'),
  (203, 2, 'VR2.10', 'QJ540-VR2.10', '2026-09-30'),
  (301, 3, 'A2.00', 'DV80A-A2.00', '2024-11-18'),
  (302, 3, 'A2.10', 'DV80A-A2.10', '2025-02-24'),
  (303, 3, 'A2.50', 'DV80A-A2.50', '2025-06-03'),
  (304, 3, 'A3.01', 'DV80A-A3.01', '2025-10-27'),
  (305, 3, 'A3.05', 'DV80A-A3.05', '2026-08-17');
