// The basicstage harbour as a DIS exercise: patrol boats sail circles, a cargo ship crosses
// the harbour and trucks drive along the quay, each an entity whose Entity State PDUs open-dis
// encodes. It sends a PDU for every entity at --rate per second (dead reckoning, algorithm 2,
// carries the host between them) and, at the end, a last PDU with the deactivated bit.
//
//   node sail.js [--host 127.0.0.1] [--port 3000] [--exercise 1] [--rate 2]
//                [--duration SECONDS] [--origin 54.32,10.14,0] [--scale 0.1]
// --origin and --scale are the host's --dis-origin and --dis-scale: the entities' paths are
// laid out in the harbour's scene units and turned into latitudes and longitudes here.
'use strict';
const dgram = require('dgram');
const path = require('path');
const {entityState} = require(path.join(__dirname, 'entitystate.js'));

function option(name, fallback) {
  const at = process.argv.indexOf('--' + name);
  return at > 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}
const host = option('host', '127.0.0.1');
const port = Number(option('port', '3000'));
const exercise = Number(option('exercise', '1'));
const rate = Number(option('rate', '2'));
const duration = Number(option('duration', '0'));
const [lat0, lon0, alt0] = option('origin', '54.32,10.14,0').split(',').map(Number);
const metresPerUnit = 1 / Number(option('scale', '0.1'));
// Metres to degrees near the origin (WGS 84 radii of curvature); the host's own conversion
// is exact, this one is good to centimetres over the harbour's few hundred metres.
const a = 6378137, e2 = 6.69437999014e-3, s0 = Math.sin(lat0 * Math.PI / 180);
const meridian = a * (1 - e2) / Math.pow(1 - e2 * s0 * s0, 1.5);
const normal = a / Math.sqrt(1 - e2 * s0 * s0);
const degreesNorth = 180 / Math.PI / meridian;
const degreesEast = 180 / Math.PI / (normal * Math.cos(lat0 * Math.PI / 180));

// Each entity: where it is (scene x, y, z) and how fast it moves (units a second) at time t.
const entities = [];
function circle(id, type, marking, cx, cz, radius, y, period, phase) {
  entities.push({id, type, marking, at(t) {
    const a = phase + 2 * Math.PI * t / period, w = 2 * Math.PI / period;
    return {p: [cx + radius * Math.cos(a), y, cz + radius * Math.sin(a)],
            v: [-radius * w * Math.sin(a), 0, radius * w * Math.cos(a)]};
  }});
}
function shuttle(id, type, marking, from, to, speed, phase) {
  const d = to.map((x, i) => x - from[i]);
  const length = Math.hypot(...d);
  entities.push({id, type, marking, at(t) {
    const s = (phase * length + speed * t) % (2 * length);
    const forward = s < length, along = forward ? s : 2 * length - s;
    const f = along / length, sign = forward ? 1 : -1;
    return {p: from.map((x, i) => x + d[i] * f), v: d.map(x => sign * speed * x / length)};
  }});
}
circle([1, 1, 1], [1, 3, 225, 6, 1, 0, 0], 'PB-01', 36, -46, 6, -4, 40, 0);
circle([1, 1, 2], [1, 3, 225, 6, 1, 0, 0], 'PB-02', 44, -38, 4, -6, 30, 2);
circle([1, 1, 3], [1, 3, 225, 6, 1, 0, 0], 'PB-03', 30, -54, 3, -8, 25, 4);
shuttle([1, 1, 4], [1, 3, 225, 1, 2, 0, 0], 'MV ASTRID', [22, -9, -58], [54, -9, -40], 1.2, 0);
shuttle([1, 2, 1], [1, 1, 225, 6, 1, 0, 0], 'TRK-1', [37, 8, -20], [47, 11, -42], 2, 0);
shuttle([1, 2, 2], [1, 1, 225, 6, 1, 0, 0], 'TRK-2', [45, 2, -17], [48, 10, -37], 1.5, 0.5);
shuttle([1, 2, 3], [1, 1, 225, 7, 0, 0, 0], 'TRK-3', [29, 8, -44], [47, 10, -38], 1.8, 0.2);

// Scene units (x east, y up, z south) to a PDU of open-dis.
function pdu(entity, t, appearance) {
  const {p, v} = entity.at(t);
  const east = p[0] * metresPerUnit, up = p[1] * metresPerUnit, north = -p[2] * metresPerUnit;
  const ve = v[0] * metresPerUnit, vn = -v[2] * metresPerUnit;
  return entityState({
    version: 7, exercise, id: entity.id, type: entity.type, marking: entity.marking,
    lat: lat0 + north * degreesNorth, lon: lon0 + east * degreesEast, alt: alt0 + up,
    heading: (Math.atan2(ve, vn) * 180 / Math.PI + 360) % 360,
    velocity_enu: [ve, vn, 0], algorithm: 2, force: 1, appearance});
}

const socket = dgram.createSocket('udp4');
const start = Date.now();
function tick() {
  const t = (Date.now() - start) / 1000;
  const last = duration > 0 && t >= duration;
  for (const entity of entities)
    socket.send(pdu(entity, t, last ? 1 << 23 : 0), port, host);
  if (last) setTimeout(() => socket.close(), 100);
  else setTimeout(tick, 1000 / rate);
}
tick();
