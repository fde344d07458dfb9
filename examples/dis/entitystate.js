// Entity State PDUs (and a Fire PDU) encoded by the open-dis package, from a position in
// latitude, longitude and altitude and a heading, pitch and roll in the local level frame.
//
// entityState({version: 6 or 7, exercise, id: [site, application, entity],
//              type: [kind, domain, country, category, subcategory, specific, extra],
//              lat, lon, alt, heading, pitch, roll (degrees), velocity_enu (m/s),
//              acceleration_enu or acceleration (m/s², earth-centred), angular (rad/s, body),
//              algorithm, appearance, force, marking}) gives the datagram's bytes.
'use strict';
// Both builds fill a global "dis" namespace that their constructors read: each gets its own,
// put in place before it is used.
const dis6 = require('open-dis');
const space6 = global.dis;
delete global.dis;
const dis7 = require('open-dis/dist/dis7.min.js');
const space7 = global.dis;
function use(version) {
  global.dis = version === 7 ? space7 : space6;
  return global.dis;
}

const rad = Math.PI / 180;

function multiply(a, b) {
  const out = [[0, 0, 0], [0, 0, 0], [0, 0, 0]];
  for (let i = 0; i < 3; ++i)
    for (let j = 0; j < 3; ++j)
      for (let k = 0; k < 3; ++k) out[i][j] += a[i][k] * b[k][j];
  return out;
}

function eulerToMatrix(z, y, x) {
  const cz = Math.cos(z), sz = Math.sin(z), cy = Math.cos(y), sy = Math.sin(y);
  const cx = Math.cos(x), sx = Math.sin(x);
  const rz = [[cz, -sz, 0], [sz, cz, 0], [0, 0, 1]];
  const ry = [[cy, 0, sy], [0, 1, 0], [-sy, 0, cy]];
  const rx = [[1, 0, 0], [0, cx, -sx], [0, sx, cx]];
  return multiply(multiply(rz, ry), rx);
}

// Columns north, east, down at lat, lon, in earth-centred axes.
function nedAxes(lat, lon) {
  const sf = Math.sin(lat * rad), cf = Math.cos(lat * rad);
  const sl = Math.sin(lon * rad), cl = Math.cos(lon * rad);
  return [[-sf * cl, -sl, -cf * cl], [-sf * sl, cl, -cf * sl], [cf, 0, -sf]];
}

function entityState(entity) {
  const dis = use(entity.version);
  const pdu = new dis.EntityStatePdu();
  pdu.protocolVersion = entity.version || 6;
  pdu.exerciseID = entity.exercise === undefined ? 1 : entity.exercise;
  // The two builds name the identifier's and the type's fields differently.
  if (entity.version === 7)
    Object.assign(pdu.entityID, {siteID: entity.id[0], applicationID: entity.id[1],
                                 entityID: entity.id[2]});
  else
    Object.assign(pdu.entityID, {site: entity.id[0], application: entity.id[1], entity: entity.id[2]});
  pdu.forceId = entity.force || 0;
  const t = entity.type || [1, 1, 225, 1, 0, 0, 0];
  Object.assign(pdu.entityType, {entityKind: t[0], domain: t[1], country: t[2], category: t[3],
                                 subcategory: t[4], extra: t[6]});
  // The sixth number has another field name in each protocol version: set it by its place.
  pdu.entityType[Object.keys(pdu.entityType)[5]] = t[5];
  const where = new dis.CoordinateConversion().getXYZfromLatLonAltDegrees(
      {lat: entity.lat, lon: entity.lon, alt: entity.alt || 0});
  Object.assign(pdu.entityLocation, where);
  const ned = nedAxes(entity.lat, entity.lon);
  const r = multiply(ned, eulerToMatrix((entity.heading || 0) * rad, (entity.pitch || 0) * rad,
                                        (entity.roll || 0) * rad));
  pdu.entityOrientation.psi = Math.atan2(r[1][0], r[0][0]);
  pdu.entityOrientation.theta = -Math.asin(Math.max(-1, Math.min(1, r[2][0])));
  pdu.entityOrientation.phi = Math.atan2(r[2][1], r[2][2]);
  const v = entity.velocity_enu || [0, 0, 0];
  // East, north, up in earth-centred axes: east = ned column 1, north = column 0, up = -down.
  const ecef = [0, 1, 2].map(i => ned[i][1] * v[0] + ned[i][0] * v[1] - ned[i][2] * v[2]);
  Object.assign(pdu.entityLinearVelocity, {x: ecef[0], y: ecef[1], z: ecef[2]});
  pdu.entityAppearance = entity.appearance || 0;
  const drp = pdu.deadReckoningParameters;
  drp.deadReckoningAlgorithm = entity.algorithm === undefined ? 1 : entity.algorithm;
  // Acceleration: "acceleration" as the PDU carries it, or "acceleration_enu" in the local
  // frame (the world-axis algorithms' earth-centred acceleration).
  const ae = entity.acceleration_enu;
  const a = ae ? [0, 1, 2].map(i => ned[i][1] * ae[0] + ned[i][0] * ae[1] - ned[i][2] * ae[2])
               : entity.acceleration || [0, 0, 0];
  Object.assign(drp.entityLinearAcceleration, {x: a[0], y: a[1], z: a[2]});
  const w = entity.angular || [0, 0, 0];
  Object.assign(drp.entityAngularVelocity, {x: w[0], y: w[1], z: w[2]});
  const marking = entity.marking || '';
  pdu.marking.characterSet = 1;
  for (let i = 0; i < 11; ++i)
    pdu.marking.characters[i] = i < marking.length ? marking.charCodeAt(i) : 0;
  return encode(dis, pdu, entity.version === 7 ? 'length' : 'pduLength');
}

function encode(dis, pdu, lengthField) {
  const buffer = new ArrayBuffer(1500);
  const out = new dis.OutputStream(buffer);
  pdu.encodeToBinary(out);
  const size = out.currentPosition;
  pdu[lengthField] = size;
  const again = new dis.OutputStream(new ArrayBuffer(1500));
  pdu.encodeToBinary(again);
  return Buffer.from(again.toByteArray()).subarray(0, size);
}

function otherType(entity) {
  const dis = use(6);
  const pdu = new dis.FirePdu();
  pdu.exerciseID = entity.exercise === undefined ? 1 : entity.exercise;
  return encode(dis, pdu, 'pduLength');
}

module.exports = {entityState, otherType};
